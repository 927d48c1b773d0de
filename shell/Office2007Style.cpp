/*
 * Turns a colour-scheme number into a palette and a bar gradient over the Fusion style. SchemeFor
 * is the single table of colours. PaletteFor builds a palette from it, and standardPalette reports
 * that palette for this instance's scheme. drawControl paints tool bars and the empty part of the
 * menu bar with FillBarBackground, and leaves every other element to the base style.
 */
#include "shell/Office2007Style.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace shell {
namespace {

struct Scheme {
    QColor window;  // bars and dialog backgrounds
    QColor barTop;  // gradient of the bars, top to bottom
    QColor barBottom;
    QColor windowText;  // text on bars and dialogs
    QColor highlight;
};

Scheme SchemeFor(int colourStyle)
{
    // Any number outside the four named schemes falls through to the Blue colours.
    switch (colourStyle) {
    case Black:
        return {QColor(0x53, 0x53, 0x53), QColor(0x6e, 0x6e, 0x6e), QColor(0x3a, 0x3a, 0x3a),
                QColor(0xf2, 0xf2, 0xf2), QColor(0xf0, 0xa0, 0x30)};
    case Aqua:
        return {QColor(0xd4, 0xe6, 0xe8), QColor(0xe9, 0xf4, 0xf5), QColor(0xb4, 0xd3, 0xd8),
                QColor(0x10, 0x30, 0x38), QColor(0x2a, 0x8c, 0x9c)};
    case Silver:
        return {QColor(0xe3, 0xe6, 0xeb), QColor(0xf5, 0xf6, 0xf8), QColor(0xc9, 0xce, 0xd6),
                QColor(0x20, 0x20, 0x28), QColor(0x6c, 0x7a, 0x94)};
    case Blue:
    default:
        return {QColor(0xd6, 0xe5, 0xf5), QColor(0xe3, 0xef, 0xff), QColor(0xaf, 0xd2, 0xff),
                QColor(0x15, 0x42, 0x8b), QColor(0x3d, 0x7b, 0xd6)};
    }
}

}  // namespace

Office2007Style::Office2007Style(int colourStyle)
    : LookStyle(QStyleFactory::create(QStringLiteral("Fusion"))),
      m_colourStyle(colourStyle)
{
}

Office2007Style::~Office2007Style() = default;

QPalette Office2007Style::PaletteFor(int colourStyle)
{
    const Scheme s = SchemeFor(colourStyle);
    // Building the palette from the window colour derives the remaining roles (button, light, dark
    // and so on) from it; the roles that matter are then set explicitly.
    QPalette pal(s.window);
    pal.setColor(QPalette::WindowText, s.windowText);
    pal.setColor(QPalette::ButtonText, s.windowText);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, s.barTop);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Highlight, s.highlight);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe1));
    pal.setColor(QPalette::ToolTipText, Qt::black);
    // Light window text means a dark scheme, so disabled text there gets a different grey than it
    // gets on the light schemes.
    const QColor greyed = s.windowText.lightness() > 128 ? QColor(0x9a, 0x9a, 0x9a)
                                                         : QColor(0x8d, 0x93, 0x9c);
    // Only the Disabled group is overridden; the Active and Inactive groups keep the colours set
    // above for every group.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(QPalette::Disabled, role, greyed);
    return pal;
}

QPalette Office2007Style::standardPalette() const
{
    return PaletteFor(m_colourStyle);
}

void Office2007Style::FillBarBackground(QPainter* painter, const QRect& rect) const
{
    const Scheme s = SchemeFor(m_colourStyle);
    // Top-left to bottom-left makes the gradient vertical, so the colour changes with height only.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, s.barTop);
    gradient.setColorAt(1, s.barBottom);
    painter->fillRect(rect, gradient);
}

void Office2007Style::drawControl(ControlElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const
{
    // The empty menu-bar area is the part not covered by menu items; the items themselves are
    // still drawn by the base style.
    if (element == CE_ToolBar || element == CE_MenuBarEmptyArea) {
        FillBarBackground(painter, option->rect);
        return;
    }
    // LookStyle does not override drawControl, so this reaches the proxied Fusion style.
    LookStyle::drawControl(element, option, painter, widget);
}

}  // namespace shell
