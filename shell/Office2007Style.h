#pragma once
// The window look of the "Office 2007" family: Fusion with one of four colour schemes and
// gradient bar backgrounds. CMyVisualManager builds on it. Installed application-wide by
// shell::ApplyAppLook; GUI thread only.
#include "shell/LookStyle.h"

namespace shell {

// The colour schemes, numbered as the look table numbers them.
enum Office2007Colour : int { Blue = 0, Black = 1, Aqua = 2, Silver = 3 };

class Office2007Style : public LookStyle {
    Q_OBJECT
public:
    explicit Office2007Style(int colourStyle);
    ~Office2007Style() override;

    int ColourStyle() const { return m_colourStyle; }
    QPalette standardPalette() const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    // The palette of one colour scheme.
    static QPalette PaletteFor(int colourStyle);

protected:
    // Fills a bar's background (tool bar, menu bar) with the scheme's gradient.
    void FillBarBackground(QPainter* painter, const QRect& rect) const;

private:
    int m_colourStyle;
};

}  // namespace shell
