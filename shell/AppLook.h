#pragma once
// The nine looks of the main window, chosen by the number in "ApplicationLook" (210 to 218,
// default 215), and the functions that read and apply them. GUI thread only.
namespace shell {

enum class LookManager {
    Office2007,  // Fusion with an "Office 2007" colour scheme (Office2007Style)
    OfficeXP,    // the "Windows" style, light grey
    WinXP,       // the "Windows" style, beige
    Office2003,  // Fusion, light blue
    Unchanged,   // the look stays as it is
    Own,         // CMyVisualManager: blue scheme, strip and logo in the main toolbar
};

struct LookSpec {
    LookManager manager = LookManager::Unchanged;
    int colourStyle = -1;  // Office2007Colour for the Office 2007 family, else -1
};

constexpr int kFirstLook = 210;
constexpr int kLastLook = 218;
constexpr int kDefaultLook = 215;

// The look of an id; ids outside 210..218 leave the look unchanged.
LookSpec LookFor(int id);
// "ApplicationLook" from the application's key under the current user; 215 when missing.
// Only read, never written.
int ReadApplicationLook();
// Makes the look of `id` the application's style and palette. False when the look stays.
bool ApplyAppLook(int id);

}  // namespace shell
