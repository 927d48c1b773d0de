#pragma once
// The browser engine (Qt WebEngine, Chromium) that lays out mail for the preview and the print.
//
// - Its pages load nothing but the item they show: two URL schemes of our own serve the page
//   ("pagevane://<page>/") and the item's inline parts ("cid:<id>"); every other request is
//   refused (MailPageProfile).
// - Chromium's sandbox stays on wherever it can run. It cannot as root, nor where the kernel
//   gives no user namespaces to an ordinary user; there it is turned off, as Chromium itself asks
//   (QTWEBENGINE_DISABLE_SANDBOX), unless the environment already says.
//
// Threads: the GUI thread.
#include <QString>

namespace platform::webpage {

class MailPageEngine {
public:
    // Before the QApplication: shares OpenGL contexts as the engine asks, then what Ready()
    // does. The program's main calls it; whatever makes the first page calls Ready() anyway.
    static void PrepareBeforeApplication();

    // Registers the two schemes and chooses the sandbox, once. Before the first profile.
    static void Ready();

    // Whether Chromium's sandbox is on (after Ready()).
    static bool SandboxOn();

    // The scheme that serves a page, and the one of its inline parts.
    static const QString kPageScheme;
    static const QString kPartScheme;
};

}  // namespace platform::webpage
