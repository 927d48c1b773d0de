/*
 * Builds the password prompt from a PasswordRequest and yields the typed text, or nothing. Ask
 * runs the dialog modally on the GUI thread. Prompt wraps Ask in a handler that any thread may
 * call, and that handler runs Ask on the application object's thread.
 */
#include "shell/PstPasswordDialog.h"

#include "platform/system/MessageBox.h"
#include "platform/system/GuiThreadCall.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QVBoxLayout>

namespace shell {

PstPasswordDialog::PstPasswordDialog(const platform::mailapi::PasswordRequest& request,
                                     QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(platform::kMessageCaption);
    setObjectName(QStringLiteral("pstPassword"));
    // Only the file name goes into the sentence; the full path is shown as the label's tooltip.
    const QString file = QFileInfo(request.path).fileName();
    QString text =
        QStringLiteral("Type the password of the personal folders file \"%1\".").arg(file);
    // An attempt above 1 means an earlier password was rejected, so a warning goes in front; on
    // attempt 1 only the question shows.
    if (request.attempt > 1)
        text = QStringLiteral("The password is not correct. ") + text;
    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("passwordText"));
    m_text->setWordWrap(true);
    m_text->setToolTip(request.path);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("passwordEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_password);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Typing goes straight into the password field without a click.
    m_password->setFocus();
}

QString PstPasswordDialog::Password() const
{
    return m_password->text();
}

std::optional<QString> PstPasswordDialog::Ask(const platform::mailapi::PasswordRequest& request)
{
    PstPasswordDialog dialog(request, QApplication::activeWindow());
    // Any result other than Accepted, closing the window included, counts as cancelled.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Password();
}

platform::mailapi::PasswordHandler PstPasswordDialog::Prompt()
{
    // A question still waiting when the application goes is dropped: Cancel.
    QObject* gui = QCoreApplication::instance();
    // The handler captures only the application object, so it can be copied freely to the mail
    // library's threads.
    return [gui](const platform::mailapi::PasswordRequest& request) -> std::optional<QString> {
        // Checked on each call, not when the handler is made.
        if (qEnvironmentVariableIsSet("PAGEVANE_MESSAGE_AUTOANSWER"))
            return std::nullopt;
        // The request is captured by reference, which holds because the calling thread waits here
        // for the answer.
        return platform::CallOnThreadOf(gui, [&request] { return Ask(request); });
    };
}

}  // namespace shell
