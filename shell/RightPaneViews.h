#pragma once
// What the main window needs of the conversion wizard, which lies above it: the three wizard
// views of the lower right pane, the start of a run, and the Ghostscript prompt. The shell owns
// this interface; the program's target implements it over the conversion layer (app/ProgramViews)
// and hands it to CMainFrame at construction. GUI thread only.
#include <QWidget>

#include <functional>

class CMainFrame;
class TreeControl;

namespace shell {

class RightPaneViews {
public:
    // The wizard views in the order the lower pane shows them after the preview (index 1, 2, 3).
    struct WizardViews {
        QWidget* pageSettings = nullptr;
        QWidget* securitySettings = nullptr;
        QWidget* conversion = nullptr;
    };

    virtual ~RightPaneViews() = default;
    // Makes the wizard views as children of `parent` for `frame` (its run state, its folder
    // tree's handler, its slots), with `folderTree` as the tree whose checked folders a folder
    // conversion takes.
    virtual WizardViews CreateWizardViews(CMainFrame& frame,
                                          std::function<TreeControl*()> folderTree,
                                          QWidget* parent) = 0;
    // The conversion view has been brought up: its run starts.
    virtual void StartConversion(QWidget* conversionView) = 0;
    // Ghostscript was not found: the prompt with the download link, modal over `parent`.
    virtual void ShowGhostscriptPrompt(QWidget* parent) = 0;
};

}  // namespace shell
