#pragma once
// What every look of the main window draws the same way over its base style: the check boxes
// of item views in their three states (a partly checked box is an empty box with a filled
// square, so it never passes for a checked one), and the expand arrows of trees in the colour
// of the view's text, so they stand out on the view's background whatever the bars' colours
// are (#17). Installed application-wide by shell::ApplyAppLook; GUI thread only.
#include <QProxyStyle>

namespace shell {

class LookStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Takes ownership of `base`.
    explicit LookStyle(QStyle* base);
    ~LookStyle() override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

private:
    void DrawPartlyChecked(const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const;
    void DrawBranch(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
};

}  // namespace shell
