#include "conversion/WizardControls.h"

#include "conversion/ConversionTexts.h"
#include "shell/CStaticTransparent.h"
#include "shell/CXPGroupBox.h"
#include "shell/TahomaFont.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPushButton>

namespace conversion {

CXPGroupBox* MakeGroup(QWidget* parent, const QString& caption, const QString& name)
{
    auto* group = new CXPGroupBox(caption, parent);
    group->setObjectName(name);
    group->SetBackgroundColors(Qt::white, Qt::white);
    return group;
}

CStaticTransparent* MakeStatic(QWidget* parent, const QString& text, const QString& name)
{
    auto* label = new CStaticTransparent(text, parent);
    label->setObjectName(name);
    label->setWordWrap(false);
    return label;
}

QIcon ResourceIcon(const QString& number)
{
    for (const char* pattern : {":/icons/%1.png", ":/icons/%1.svg", ":/%1.png", ":/%1.svg"}) {
        const QString path = QString::fromLatin1(pattern).arg(number);
        if (QFile::exists(path))
            return QIcon(path);
    }
    return QIcon();
}

QPushButton* MakeButton(QWidget* parent, const QString& caption, int id, const QString& tooltip,
                        const QString& iconNumber)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(IdName(id));
    button->setToolTip(tooltip);
    button->setIcon(ResourceIcon(iconNumber));
    button->setAttribute(Qt::WA_TranslucentBackground);
    return button;
}

QFont WizardFont(const QFont& fallback)
{
    QFont font = fallback;
    CreateTahomaFont(font, 400, 16);
    return font;
}

bool IsUsableDestination(const QString& path)
{
    if (path.isEmpty() || path == QLatin1String("\\"))
        return false;
    return QFileInfo(path).isDir();
}

}  // namespace conversion
