#pragma once
// The program's handler of the message seam (platform::ShowMessage): a real QMessageBox with the
// caption "Pagevane", the icon the flags ask for (or the default one), and their buttons. A box
// asked for on a worker thread runs on the GUI thread while the worker waits for the answer.
//
// For runs without a user: PAGEVANE_MESSAGE_LOG (set to anything) also writes each box's text
// to standard error; PAGEVANE_MESSAGE_AUTOANSWER answers every box with its first button
// without showing it.
#include "platform/system/MessageBox.h"

#include <QObject>

#include <memory>

class QMessageBox;

namespace shell {

class MessageBoxServer : public QObject {
    Q_OBJECT
public:
    // Construct on the GUI thread.
    explicit MessageBoxServer(QObject* parent = nullptr);
    // Puts the previous handler back when this one is installed.
    ~MessageBoxServer() override;

    // Makes this server the process-wide handler of platform::ShowMessage.
    void Install();
    // This server as the handler handed to what shows boxes; it must outlive them.
    platform::MessageHandler Handler();

    // Any thread: shows the box on the GUI thread and returns the button pressed (IDOK, ...).
    // A worker blocks until the user answers; the GUI thread must not be waiting for it.
    int Serve(const platform::MessageRequest& request);

signals:
    // GUI thread, right before the box runs.
    void boxAboutToShow(QMessageBox* box);

private:
    int ShowBox(const platform::MessageRequest& request);

    platform::MessageHandler m_previous;
    bool m_installed = false;
};

}  // namespace shell
