#pragma once
// Small helpers the wizard pages and the conversion view share to make their controls: groups
// drawn white on white, statics, buttons with an icon and a tooltip, the pages' Tahoma font,
// and the destination check. GUI thread only.
#include <QFont>
#include <QString>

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
// Tahoma, weight 400, 16 pixels high (CreateTahomaFont); the widget's own font when none
// can be made.
QFont WizardFont(const QFont& fallback);

// True when `path` names an existing folder. A single backslash, an empty text and anything that
// is not a folder (a plain file in particular) are refused.
bool IsUsableDestination(const QString& path);

}  // namespace conversion
