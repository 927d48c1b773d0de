#pragma once
// The main window's wizard views as the program assembles them: the page and security settings
// pages and the conversion view over the real services (the folder tree's mail-store handler and
// the printer engine, conversion::EngineServices), tied to the window's slots; the Ghostscript
// prompt is GSLinkDlg. The program, the tests of the window and the benchmark all build CMainFrame
// on it. GUI thread only.
#include "shell/RightPaneViews.h"

namespace app {

class ProgramViews : public shell::RightPaneViews {
public:
    WizardViews CreateWizardViews(CMainFrame& frame, std::function<TreeControl*()> folderTree,
                                  QWidget* parent) override;
    void StartConversion(QWidget* conversionView) override;
    void ShowGhostscriptPrompt(QWidget* parent) override;
};

}  // namespace app
