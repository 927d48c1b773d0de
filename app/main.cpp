#include "app/ProgramViews.h"
#include "shell/CMailfolioApp.h"
#include "shell/MessageBoxServer.h"
#include "shell/PstPasswordDialog.h"

#include "platform/system/PrivateTempFolder.h"
#include "platform/system/SystemPaths.h"
#include "platform/webpage/MailPageEngine.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Every temporary file, Qt's and Ghostscript's included, goes to the private folder (#14).
    // Before the application object: it may start threads that read the environment.
    platform::CreateSystemRoot();
    platform::UsePrivateTempFolder();
    platform::webpage::MailPageEngine::PrepareBeforeApplication();
    QApplication app(argc, argv);
    shell::MessageBoxServer messages;
    // The damage reports of the registry, profile and store files are handed no handler and go
    // the process-wide way; the start-up, the main window, its views and the printer engine are
    // handed the server.
    messages.Install();
    theApp.SetUserPrompts(shell::MainFrameOptions{.askPassword = shell::PstPasswordDialog::Prompt(),
                                                  .showMessage = messages.Handler()});
    // The main window is assembled here, the one place that sees every layer.
    theApp.SetRightPaneViews([] { return std::make_unique<app::ProgramViews>(); });
    if (!theApp.InitInstance()) {
        theApp.ExitInstance();
        return 1;
    }
    const int code = QApplication::exec();
    return code + theApp.ExitInstance();
}
