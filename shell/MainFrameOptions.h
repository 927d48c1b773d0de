#pragma once
// What the main window is given in place of the user's own prompts, and hands on to the views it
// builds. A field left empty means nobody is there to answer; the program fills every one
// (CMailfolioApp), tests fill the ones they script.
#include "platform/mailapi/StorePassword.h"

namespace shell {

struct MainFrameOptions {
    // Asks for the password of a protected store the folder tree opens, from any thread. Empty:
    // the prompt counts as cancelled. The program's: PstPasswordDialog::Prompt().
    platform::mailapi::PasswordHandler askPassword{};
};

}  // namespace shell
