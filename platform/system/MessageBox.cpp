/*
 * Routes each message box to the handler a caller passes or, when that is empty, to one
 * process-wide handler guarded by a mutex. That handler is copied out under the lock and called
 * outside it, so a box that blocks for the user holds no lock, and a handler that itself calls
 * SetMessageHandler cannot deadlock.
 */
#include "platform/system/MessageBox.h"

#include <QDebug>

#include <mutex>

namespace platform {
namespace {

// Process-wide: the boxes of what is handed no handler (the printer engine's), served by the one
// GUI thread.
std::mutex g_handlerLock;
MessageHandler g_handler;

int DefaultAnswer(unsigned flags)
{
    const unsigned buttons = flags & kButtonMask;
    return (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) ? IDYES : IDOK;
}

}  // namespace

int ShowMessage(const MessageHandler& handler, const QString& text, unsigned flags)
{
    if (handler)
        return handler(MessageRequest{text, flags});
    return ShowMessage(text, flags);
}

int ShowMessage(const QString& text, unsigned flags)
{
    MessageHandler handler;
    {
        std::lock_guard lock(g_handlerLock);
        handler = g_handler;
    }
    if (handler)
        return handler(MessageRequest{text, flags});
    qWarning().noquote() << kMessageCaption << ":" << text;
    // For MB_YESNO | MB_ICONQUESTION (0x24) the button bits are 0x4, so IDYES (6) comes back;
    // MB_OKCANCEL yields IDOK, never IDCANCEL.
    return DefaultAnswer(flags);
}

MessageHandler SetMessageHandler(MessageHandler handler)
{
    std::lock_guard lock(g_handlerLock);
    std::swap(g_handler, handler);
    return handler;
}

unsigned EffectiveIcon(unsigned flags)
{
    const unsigned icon = flags & kIconMask;
    if (icon != 0)
        return icon;
    const unsigned buttons = flags & kButtonMask;
    return (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) ? unsigned{MB_ICONQUESTION}
                                                              : unsigned{MB_ICONEXCLAMATION};
}

}  // namespace platform
