#pragma once
// The application object: start-up of the program. main() creates the QApplication, then calls
// theApp.InitInstance(); when it returns true the event loop runs, and theApp.ExitInstance()
// releases the main window and the single-instance lock before the QApplication ends.
// GUI thread only, except g_uProbeMessage and Is64BitOS, which any thread may read or call.
#include "shell/MainFrameOptions.h"

#include <QString>

#include <functional>
#include <memory>

class CMainFrame;

namespace shell {
class RightPaneViews;
}

namespace platform {
class SingleInstance;
}

class CMailfolioApp {
public:
    CMailfolioApp();
    CMailfolioApp(const CMailfolioApp&) = delete;
    CMailfolioApp& operator=(const CMailfolioApp&) = delete;
    virtual ~CMailfolioApp();

    // Keeps a second copy from running, prepares the working folder and the settings file,
    // creates and shows the main window maximised with blank.html in the preview, and runs the
    // Open command. False when start-up ends early (a message has been shown where there is one).
    virtual bool InitInstance();
    // Destroys the main window and releases the single-instance lock. Returns the exit code.
    virtual int ExitInstance();

    // What makes the main window's wizard views; set once by the program's target before
    // InitInstance (without it InitInstance makes no window and returns false).
    void SetRightPaneViews(std::function<std::unique_ptr<shell::RightPaneViews>()> make);
    // The prompts start-up and the main window put to the user; set by the program's target
    // before InitInstance. Unset: boxes go the process-wide way and a store's password prompt
    // counts as cancelled.
    void SetUserPrompts(shell::MainFrameOptions prompts);

    CMainFrame* GetMainWnd() const { return m_pMainWnd.get(); }
    // The application's settings key under the current user, named after the title alone.
    QString GetAppRegistryKey() const { return m_strRegistryKey; }

protected:
    // The last step of start-up: the main window's Open command (the PST dialog).
    virtual void RunOpenCommand(CMainFrame& frame);

private:
    bool ClaimSingleInstance();
    bool PrepareSettingsFile();
    quint32 AnswerProbe();

    std::unique_ptr<platform::SingleInstance> m_pInstance;
    std::unique_ptr<CMainFrame> m_pMainWnd;
    std::function<std::unique_ptr<shell::RightPaneViews>()> m_makeViews;
    shell::MainFrameOptions m_prompts;
    QString m_strRegistryKey;
};

extern CMailfolioApp theApp;

// The number of the "COMMDLG_FIND" probe, fixed before start-up; the main window answers it.
extern const unsigned int g_uProbeMessage;

// True on a 64-bit x86 system. Start-up stores it in g_bIs64BitOS (declared with the engine's
// names) before the main window exists.
bool Is64BitOS();
