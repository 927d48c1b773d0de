/*
 * Runs the application: installs the message-box server and PST password dialog before
 * initialising theApp, then runs Qt's event loop.
 */
#include "shell/CMailfolioApp.h"
#include "shell/MessageBoxServer.h"
#include "shell/PstPasswordDialog.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    shell::MessageBoxServer messages;
    messages.Install();
    shell::PstPasswordDialog::Install();
    // A failed start still runs ExitInstance, but exits with 1 whatever it returns.
    if (!theApp.InitInstance()) {
        theApp.ExitInstance();
        return 1;
    }
    const int code = QApplication::exec();
    // The exit status adds ExitInstance's result to the event loop's code.
    return code + theApp.ExitInstance();
}
