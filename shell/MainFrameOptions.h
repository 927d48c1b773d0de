#pragma once
// What the main window is given in place of the user's own prompts, and hands on to the views it
// builds. The program fills every field (app/main.cpp), tests fill the ones they script.
#include "platform/mailapi/StorePassword.h"
#include "platform/system/MessageBox.h"

namespace shell {

struct MainFrameOptions {
    // Asks for the password of a protected store the folder tree opens, from any thread. Empty:
    // the prompt counts as cancelled. The program's: PstPasswordDialog::Prompt().
    platform::mailapi::PasswordHandler askPassword{};
    // Shows the message boxes of the window, its dialogs, its folder tree's handler and its wizard
    // views, from any thread. Empty: the process-wide way (platform::ShowMessage). The program's:
    // MessageBoxServer::Handler().
    platform::MessageHandler showMessage{};
};

}  // namespace shell
