#pragma once
// The password prompt of a protected store file: what the file is, a password field (its text
// hidden), OK and Cancel; after a wrong password it says so and asks again. Prompt() is it as the
// password prompt handed to a mail library (MailLibraryOptions::passwordPrompt). A prompt asked for
// on another thread is shown on the GUI thread while that thread waits; under
// PAGEVANE_MESSAGE_AUTOANSWER nobody is there to answer and the prompt is cancelled.
#include "platform/mailapi/StorePassword.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;

namespace shell {

class PstPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit PstPasswordDialog(const platform::mailapi::PasswordRequest& request,
                               QWidget* parent = nullptr);

    QString Password() const;

    // GUI thread: shows the prompt; the password typed, or none on Cancel.
    static std::optional<QString> Ask(const platform::mailapi::PasswordRequest& request);
    // The prompt as a mail library's password prompt, callable from any thread. Made on the GUI
    // thread.
    static platform::mailapi::PasswordHandler Prompt();

private:
    QLabel* m_text = nullptr;
    QLineEdit* m_password = nullptr;
};

}  // namespace shell
