#include "conversion/WizardControls.h"

#include "conversion/ConversionTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace conversion {

QGroupBox* MakeGroup(QWidget* parent, const QString& caption, const QString& name)
{
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(name);
    group->setAutoFillBackground(true);
    QPalette palette = group->palette();
    palette.setColor(QPalette::Window, Qt::white);
    group->setPalette(palette);
    return group;
}

QLabel* MakeStatic(QWidget* parent, const QString& text, const QString& name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(false);
    label->setAttribute(Qt::WA_TranslucentBackground);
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

QFont WizardFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(16);
    font.setWeight(QFont::Normal);
    return font;
}

bool IsUsableDestination(const QString& path)
{
    if (path.isEmpty() || path == QLatin1String("\\"))
        return false;
    return QFileInfo(path).isDir();
}

}  // namespace conversion
