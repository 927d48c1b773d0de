#pragma once
// How the program shows a message box. An object that tells the user something is handed a
// MessageHandler when it is made (the shell's shows a real box on the GUI thread and blocks a
// calling worker until the user answers; tests hand in a script) and calls
// ShowMessage(handler, ...). What is handed nothing goes the process-wide way, which the shell
// also serves: ShowMessage(text, flags). Every box bears the caption "Pagevane". Safe to call
// from any thread.
#include <QString>

#include <functional>

namespace platform {

// Buttons and icons, with the values the program's message texts were written against.
enum MessageFlag : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONHAND = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = 0x40,
};
constexpr unsigned kButtonMask = 0xF;
constexpr unsigned kIconMask = 0xF0;

enum MessageAnswer : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

inline const QString kMessageCaption = QStringLiteral("Pagevane");

struct MessageRequest {
    QString text;
    unsigned flags = MB_OK;
};

using MessageHandler = std::function<int(const MessageRequest&)>;

// Shows a box through `handler` and returns the button pressed. An empty handler: the
// process-wide way below.
int ShowMessage(const MessageHandler& handler, const QString& text, unsigned flags = MB_OK);

// The process-wide way, for what is handed no handler: shows a box through the installed
// handler and returns the button pressed. Without one the text goes to the log and the default
// answer (OK, or Yes for a question) is returned.
int ShowMessage(const QString& text, unsigned flags = MB_OK);

// Installs the process-wide handler; returns the one it replaces. An empty handler restores the
// default.
MessageHandler SetMessageHandler(MessageHandler handler);

// The icon a box really shows: one asked for without an icon gets the exclamation icon with OK
// or OK/Cancel buttons and the question icon with Yes/No or Yes/No/Cancel buttons.
unsigned EffectiveIcon(unsigned flags);

}  // namespace platform
