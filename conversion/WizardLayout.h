#pragma once
// Where the controls of the two wizard pages and of the conversion view go for a given client
// size, as pure functions so the numbers can be checked without widgets. Every function returns
// nothing while the client area is narrower than kMinLayoutWidth: the controls then stay where
// they were.
#include <QRect>

#include <optional>

class QPainter;
class QWidget;

namespace conversion {

constexpr int kMinLayoutWidth = 502;

struct PageSettingsLayout {
    QRect destinationGroup, destinationText, pathEdit, browse;
    QRect pageSettingsGroup, pageSizeText, pageSizeBox;
    QRect back, next;
};

struct SecuritySettingsLayout {
    QRect securityGroup, encryptionText, yes, no, openPasswordText, openPasswordEdit;
    QRect permissionGroup, print, copy, modify, annotate, passwordText, permissionPasswordEdit;
    QRect back, next;
};

struct ConversionViewLayout {
    QRect lists;
    QRect buttons;  // Back, Stop and "Please Wait..." share it; one is visible at a time.
};

std::optional<PageSettingsLayout> LayoutPageSettings(int width, int height);
std::optional<SecuritySettingsLayout> LayoutSecuritySettings(int width, int height);
std::optional<ConversionViewLayout> LayoutConversionView(int width, int height);

// The y of the separator line that all three wizard views draw.
int SeparatorLineY(int height);
// Draws that line across the widget: 2 pixels, RGB(230,240,252).
void DrawSeparatorLine(QPainter& painter, const QWidget& widget);

}  // namespace conversion
