#pragma once
// Small helpers the wizard pages and the conversion view share to make their controls: groups
// drawn white on white, statics, buttons with an icon and a tooltip, the pages' Tahoma font,
// and the destination check. GUI thread only.
#include <QFont>
#include <QString>

#include <vector>

class CStaticTransparent;
class CXPGroupBox;
class QIcon;
class QPushButton;
class QWidget;

namespace conversion {

// A group box with caption and body white (CXPGroupBox::SetBackgroundColors).
CXPGroupBox* MakeGroup(QWidget* parent, const QString& caption, const QString& name);
// A transparent single-line static.
CStaticTransparent* MakeStatic(QWidget* parent, const QString& text, const QString& name);
// A push button named after its control id, with the icon of that resource number beside its
// caption (when the resources hold it) and a tooltip.
QPushButton* MakeButton(QWidget* parent, const QString& caption, int id, const QString& tooltip,
                        const QString& iconNumber);
// The icon of a resource number, or a null icon when the resources have none.
QIcon ResourceIcon(const QString& number);
// A control with a text of its own and the width the wizard's layout gives it.
struct LabelWidth {
    const QWidget* control;
    int width;
};
// The room for text in `control` when it is `width` pixels wide: a label's width inside its
// margins, what the style leaves a check box or radio beside its indicator.
int TextRoom(const QWidget& control, int width);
// Tahoma, weight 400, a character cell 16 pixels high (CreateTahomaFont); the widget's own
// font when none can be made. The layout was drawn for Tahoma: where a substitute face runs
// wider, the font steps down a pixel at a time until every text of `labels` fits its room,
// but never below 9 pixels.
QFont WizardFont(const QFont& fallback, const std::vector<LabelWidth>& labels);

// True when `path` names an existing folder. A single backslash, an empty text and anything that
// is not a folder (a plain file in particular) are refused.
bool IsUsableDestination(const QString& path);

}  // namespace conversion
