#pragma once
// The password prompt of a protected store file: what the file is, a password field (its text
// hidden), OK and Cancel; after a wrong password it says so and asks again. Install() makes it
// the mail library's password prompt (platform::mailapi::SetPasswordHandler). A prompt asked for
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
    // Installs the prompt as the handler of the mail library's password seam. GUI thread.
    static void Install();

private:
    QLabel* m_text = nullptr;
    QLineEdit* m_password = nullptr;
};

}  // namespace shell
