/*
 * Builds the wizard's controls and picks its font. MakeGroup, MakeStatic and MakeButton create
 * children owned by the given parent, and ResourceIcon probes four resource paths for an icon.
 * WizardFont shrinks Tahoma until the text of every label, measured against the room TextRoom
 * gives it, fits. IsUsableDestination checks the chosen output folder.
 */
#include "conversion/WizardControls.h"

#include "conversion/ConversionTexts.h"
#include "shell/CStaticTransparent.h"
#include "shell/CXPGroupBox.h"
#include "shell/TahomaFont.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace conversion {
namespace {

// This is the floor of WizardFont's loop: a font already at 9 pixels is returned even when some
// text still overflows.
constexpr int kSmallestWizardPixels = 9;

// Only labels and buttons carry text here. Any other widget measures as empty text, whose advance
// of 0 always fits.
QString TextOf(const QWidget& control)
{
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        return button->text();
    return {};
}

// True when each label's text, in `font`, is no wider than its room. An empty list passes, so
// WizardFont then keeps the first size.
bool AllFit(const QFont& font, const std::vector<LabelWidth>& labels)
{
    const QFontMetrics metrics(font);
    return std::all_of(labels.begin(), labels.end(), [&](const LabelWidth& label) {
        return metrics.horizontalAdvance(TextOf(*label.control))
               <= TextRoom(*label.control, label.width);
    });
}

}  // namespace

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
    // The paths are tried in this order, PNG before SVG and the icons folder before the root; the
    // first existing path wins.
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

// Push buttons and widgets without text get the full width. A label loses its margin and frame on
// both sides: width 100, margin 2 and frame 1 give 100 - 2*(2+1) = 94.
int TextRoom(const QWidget& control, int width)
{
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        return width - 2 * (label->margin() + label->frameWidth());
    const auto* button = qobject_cast<const QAbstractButton*>(&control);
    if (button == nullptr || qobject_cast<const QPushButton*>(button) != nullptr)
        return width;
    // For check boxes and radios the style reports the contents rectangle of a button this wide.
    // The height is at least 1 so the rectangle is not empty before the widget has a size.
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = QRect(0, 0, width, std::max(button->height(), 1));
    const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
    return button->style()
        ->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents,
                         &option, button)
        .width();
}

QFont WizardFont(const QFont& fallback, const std::vector<LabelWidth>& labels)
{
    QFont font = fallback;
    // When Tahoma cannot be made, the fallback is returned as it is, without any fitting.
    if (!CreateTahomaFont(font, 400, 16))
        return font;
    // The loop steps down one pixel at a time and stops at the first size where everything fits,
    // or at 9. Texts that fit only at 13 pixels end it after three steps from 16.
    while (font.pixelSize() > kSmallestWizardPixels && !AllFit(font, labels))
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

bool IsUsableDestination(const QString& path)
{
    // An empty text and a lone backslash are refused before the file system is asked. Anything
    // else must be an existing directory, so a plain file or a missing path fails.
    if (path.isEmpty() || path == QLatin1String("\\"))
        return false;
    return QFileInfo(path).isDir();
}

}  // namespace conversion
