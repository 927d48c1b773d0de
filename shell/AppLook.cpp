/*
 * Installs the application's look: ReadApplicationLook reads a stored id for the current user,
 * LookFor maps it to a manager and colour style, and ApplyAppLook makes the matching style and
 * palette the application's own. An id no case names changes nothing, and ApplyAppLook then
 * returns false.
 */
#include "shell/AppLook.h"

#include "platform/registry/Registry.h"
#include "shell/CMyVisualManager.h"
#include "shell/FrameTexts.h"
#include "shell/LookStyle.h"
#include "shell/Office2007Style.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyleFactory>

namespace shell {
namespace {

QPalette TintedPalette(QColor window)
{
    // A palette built from one colour derives its other roles from it; the base and text colours
    // are then fixed so text stays readable on any tint.
    QPalette pal(window);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    // Disabled text uses one colour in all three text roles.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(QPalette::Disabled, role, QColor(0x8d, 0x8d, 0x8d));
    return pal;
}

void Install(QStyle* style, const QPalette& palette)
{
    QApplication::setStyle(style);  // the application owns the style from here on
    QApplication::setPalette(palette);
}

}  // namespace

LookSpec LookFor(int id)
{
    switch (id) {
    // 210 and 217 give the same look.
    case 210:
        return {LookManager::Office2007, Silver};
    case 211:
        return {LookManager::OfficeXP, -1};
    case 212:
        return {LookManager::WinXP, -1};
    case 213:
        return {LookManager::Office2003, -1};
    case 215:
        return {LookManager::Own, Blue};
    case 216:
        return {LookManager::Office2007, Black};
    case 217:
        return {LookManager::Office2007, Silver};
    case 218:
        return {LookManager::Office2007, Aqua};
    default:
        return {LookManager::Unchanged, -1};  // 214 and anything out of range
    }
}

int ReadApplicationLook()
{
    quint32 value = 0;
    const long status = platform::Registry::QueryDword(
        platform::RegHive::CurrentUser, kAppRegistryKey, kApplicationLookValue, &value);
    // Any status other than success, whatever it is, falls back to kDefaultLook.
    if (status != platform::ERROR_SUCCESS)
        return kDefaultLook;
    // A stored value above the largest int turns negative, which LookFor maps to Unchanged.
    return static_cast<int>(value);
}

bool ApplyAppLook(int id)
{
    const LookSpec look = LookFor(id);
    switch (look.manager) {
    case LookManager::Unchanged:
        return false;
    case LookManager::Own:
        // The own look always installs the Blue palette.
        Install(new CMyVisualManager(), Office2007Style::PaletteFor(Blue));
        return true;
    case LookManager::Office2007:
        Install(new Office2007Style(look.colourStyle),
                Office2007Style::PaletteFor(look.colourStyle));
        return true;
    case LookManager::OfficeXP:
        Install(new LookStyle(QStyleFactory::create(QStringLiteral("Windows"))),
                TintedPalette(QColor(0xf0, 0xf0, 0xf0)));
        return true;
    case LookManager::WinXP:
        Install(new LookStyle(QStyleFactory::create(QStringLiteral("Windows"))),
                TintedPalette(QColor(0xec, 0xe9, 0xd8)));
        return true;
    case LookManager::Office2003:
        Install(new LookStyle(QStyleFactory::create(QStringLiteral("Fusion"))),
                TintedPalette(QColor(0xc3, 0xda, 0xf9)));
        return true;
    }
    // Reached only for a manager value the switch does not name.
    return false;
}

}  // namespace shell
