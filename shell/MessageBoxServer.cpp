/*
 * Maps the platform's message-box flags onto a QMessageBox, and the button pressed back onto the
 * platform's answer codes. Serve is the entry point for every request: it may log the text, may
 * answer without a box, and otherwise runs ShowBox, either directly on the server's own thread or
 * through CallOnThreadOf from a worker. Install replaces the process-wide handler and keeps the
 * one it replaced, so the destructor can put it back.
 */
#include "shell/MessageBoxServer.h"

#include "platform/system/GuiThreadCall.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <cstdio>

namespace shell {
namespace {

QMessageBox::Icon IconOf(unsigned flags)
{
    // Any value EffectiveIcon returns other than these three gives the Warning icon.
    switch (platform::EffectiveIcon(flags)) {
    case platform::MB_ICONHAND:
        return QMessageBox::Critical;
    case platform::MB_ICONQUESTION:
        return QMessageBox::Question;
    case platform::MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::Warning;
    }
}

struct ButtonSet {
    QMessageBox::StandardButtons buttons;
    // The default button of the box, which is also the answer given when boxes are answered
    // automatically.
    QMessageBox::StandardButton first;
};

ButtonSet ButtonsOf(unsigned flags)
{
    // Only the button bits decide the buttons; any other value of them gives a box with a lone OK.
    switch (flags & platform::kButtonMask) {
    case platform::MB_OKCANCEL:
        return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok};
    case platform::MB_YESNOCANCEL:
        return {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes};
    case platform::MB_YESNO:
        return {QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes};
    default:
        return {QMessageBox::Ok, QMessageBox::Ok};
    }
}

int AnswerOf(int button)
{
    // Ok, and any value not listed here, give IDOK.
    switch (button) {
    case QMessageBox::Cancel:
        return platform::IDCANCEL;
    case QMessageBox::Yes:
        return platform::IDYES;
    case QMessageBox::No:
        return platform::IDNO;
    default:
        return platform::IDOK;
    }
}

}  // namespace

MessageBoxServer::MessageBoxServer(QObject* parent) : QObject(parent)
{
}

MessageBoxServer::~MessageBoxServer()
{
    if (m_installed)
        platform::SetMessageHandler(m_previous);
}

platform::MessageHandler MessageBoxServer::Handler()
{
    // The handler captures `this`, so it must not be called once the server is gone.
    return [this](const platform::MessageRequest& request) { return Serve(request); };
}

void MessageBoxServer::Install()
{
    auto previous = platform::SetMessageHandler(Handler());
    // A second Install gets this server's own handler back; keeping only the first replaced
    // handler means the destructor restores the outside one.
    if (!m_installed)
        m_previous = std::move(previous);
    m_installed = true;
}

int MessageBoxServer::Serve(const platform::MessageRequest& request)
{
    if (qEnvironmentVariableIsSet("PAGEVANE_MESSAGE_LOG")) {
        std::fprintf(stderr, "%s: %s\n", platform::kMessageCaption.toLocal8Bit().constData(),
                     request.text.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    if (qEnvironmentVariableIsSet("PAGEVANE_MESSAGE_AUTOANSWER"))
        return AnswerOf(ButtonsOf(request.flags).first);
    // On the server's own thread the box runs inline.
    if (QThread::currentThread() == thread())
        return ShowBox(request);
    // A box still waiting when the server goes away is not shown; the worker gets Cancel.
    return platform::CallOnThreadOf(
        this, [this, &request] { return ShowBox(request); }, int{platform::IDCANCEL});
}

int MessageBoxServer::ShowBox(const platform::MessageRequest& request)
{
    const ButtonSet buttons = ButtonsOf(request.flags);
    // The parent is whichever window is active, if any; with none, the box has no parent.
    QMessageBox box(IconOf(request.flags), platform::kMessageCaption, QString(), buttons.buttons,
                    QApplication::activeWindow());
    // Plain text before the text is set: a text that looks like HTML (a store's error naming an
    // item) would otherwise be read as HTML, and Qt would read the files it names (#14).
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    box.setDefaultButton(buttons.first);
    // Listeners get the box before exec starts its event loop, while it can still be changed or
    // closed.
    emit boxAboutToShow(&box);
    // exec returns the standard button pressed, which AnswerOf turns back into a platform code.
    return AnswerOf(box.exec());
}

}  // namespace shell
