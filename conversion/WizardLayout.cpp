/*
 * Computes control rectangles from the client size. Each page anchors its controls at a = width/4
 * and b = height/4, offsets them by fixed pixel amounts from that point, and shares
 * PlaceNavButtons for Back and Next. The separator's y comes from its own function, so drawing and
 * any check of it agree.
 */
#include "conversion/WizardLayout.h"

#include <QPainter>
#include <QPen>
#include <QWidget>

#include <algorithm>

namespace conversion {
namespace {

struct NavButtons {
    QRect back, next;
};

// Back and Next sit at the lower right, or beside the groups when the pane is narrow.
NavButtons PlaceNavButtons(int width, int height)
{
    // At width 800, a = 200 and 570 < 752, so Back goes to x 550, 250 from the right edge. At
    // width 502, a = 125 and 495 is not below 454, so Back goes to x 295, beside the groups.
    const int a = width / 4;
    const int x = (a + 370 < width - 48) ? width - 250 : a + 170;
    // The buttons sit 60 above the bottom, but y never drops below 315: any pane under 375 high
    // keeps them at 315.
    const int y = std::max(height - 60, 315);
    return {QRect(x, y, 100, 28), QRect(x + 102, y, 100, 28)};
}

}  // namespace

std::optional<PageSettingsLayout> LayoutPageSettings(int width, int height)
{
    if (width < kMinLayoutWidth)
        return std::nullopt;
    const int a = width / 4;
    const int b = height / 4;
    PageSettingsLayout l;
    // Groups start 30 pixels left of and above the anchor their first control sits on. Width 800
    // and height 600 put this group at (170, 120).
    l.destinationGroup = QRect(a - 30, b - 30, 400, 120);
    l.destinationText = QRect(a, b, 300, 20);
    l.pathEdit = QRect(a, b + 20, 250, 25);
    l.browse = QRect(a + 255, b + 19, 100, 28);
    l.pageSettingsGroup = QRect(a - 30, b + 100, 400, 105);
    l.pageSizeText = QRect(a, b + 140, 100, 25);
    l.pageSizeBox = QRect(a + 110, b + 140, 150, 25);
    const NavButtons nav = PlaceNavButtons(width, height);
    l.back = nav.back;
    l.next = nav.next;
    return l;
}

std::optional<SecuritySettingsLayout> LayoutSecuritySettings(int width, int height)
{
    if (width < kMinLayoutWidth)
        return std::nullopt;
    const int a = width / 4;
    const int b = height / 4;
    SecuritySettingsLayout l;
    l.securityGroup = QRect(a - 30, b - 30, 400, 250);
    l.encryptionText = QRect(a, b + 2, 100, 20);
    l.yes = QRect(a + 110, b, 100, 28);
    l.no = QRect(a + 220, b, 50, 28);
    l.openPasswordText = QRect(a, b + 50, 100, 28);
    l.openPasswordEdit = QRect(a + 110, b + 50, 200, 25);
    l.permissionGroup = QRect(a + 20, b + 90, 300, 100);
    l.print = QRect(a + 50, b + 110, 60, 25);
    l.copy = QRect(a + 110, b + 110, 60, 25);
    l.modify = QRect(a + 170, b + 110, 60, 25);
    l.annotate = QRect(a + 230, b + 110, 80, 25);
    l.passwordText = QRect(a + 50, b + 150, 80, 25);
    l.permissionPasswordEdit = QRect(a + 130, b + 150, 150, 25);
    const NavButtons nav = PlaceNavButtons(width, height);
    l.back = nav.back;
    l.next = nav.next;
    return l;
}

std::optional<ConversionViewLayout> LayoutConversionView(int width, int height)
{
    if (width < kMinLayoutWidth)
        return std::nullopt;
    // The lists start 50 from the left and top and end 50 from the right and 100 above the bottom.
    // The shared button rectangle sits 50 from the right edge and 60 from the bottom.
    return ConversionViewLayout{QRect(50, 50, width - 100, height - 150),
                                QRect(width - 150, height - 60, 100, 28)};
}

int SeparatorLineY(int height)
{
    // Heights below 391 count as 391, so the line is never above y 321. At height 600 it lies at
    // 530, just above the buttons at 540.
    return std::max(height, 391) - 70;
}

void DrawSeparatorLine(QPainter& painter, const QWidget& widget)
{
    painter.setPen(QPen(QColor(230, 240, 252), 2, Qt::SolidLine));
    const int y = SeparatorLineY(widget.height());
    painter.drawLine(0, y, widget.width(), y);
}

}  // namespace conversion
