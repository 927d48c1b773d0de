/*
 * Builds the three wizard pages over the program's real services and wires their navigation
 * requests to the frame's slots. The frame later calls back here to start a run or to show the
 * Ghostscript prompt. The page and security settings views are created first because the
 * conversion view is built over both. All three get `parent`.
 */
#include "app/ProgramViews.h"

#include "conversion/Cviewpagesettings.h"
#include "conversion/Cviewpdfconversion.h"
#include "conversion/Cviewsecuritysettings.h"
#include "conversion/EngineServices.h"
#include "conversion/GSLinkDlg.h"
#include "shell/CMainFrame.h"
#include "shell/CTreeviewfolders.h"

namespace app {

shell::RightPaneViews::WizardViews
ProgramViews::CreateWizardViews(CMainFrame& frame, std::function<TreeControl*()> folderTree,
                                QWidget* parent)
{
    // The handler belongs to the frame's folder tree, so that tree must already exist when the
    // frame asks for its views.
    CZorlaOutlookHandler& handler = frame.m_pFolderTree->m_Handler;

    const platform::MessageHandler& showMessage = frame.Prompts().showMessage;
    auto* pageSettings = new Cviewpagesettings(frame, parent, showMessage);
    auto* securitySettings = new Cviewsecuritysettings(parent, showMessage);
    auto* conversion = new Cviewpdfconversion(frame, *pageSettings, *securitySettings, parent,
                                              showMessage);
    // The run's rows and jobs go through the folder tree's handler and the printer engine.
    conversion->SetServices(std::make_shared<conversion::EngineServices>(
        handler, frame, std::move(folderTree), showMessage));

    QObject::connect(pageSettings, &Cviewpagesettings::ShowSecuritySettingsRequested, &frame,
                     &CMainFrame::ShowSecuritySettingsView);
    QObject::connect(pageSettings, &Cviewpagesettings::BackToBrowsingRequested, &frame,
                     &CMainFrame::ReturnToBrowsing);
    QObject::connect(securitySettings, &Cviewsecuritysettings::ShowPageSettingsRequested, &frame,
                     &CMainFrame::ShowPageSettingsView);
    QObject::connect(securitySettings, &Cviewsecuritysettings::ShowConversionViewRequested, &frame,
                     &CMainFrame::ShowConversionView);
    QObject::connect(conversion, &Cviewpdfconversion::BackToBrowsingRequested, &frame,
                     &CMainFrame::ReturnToBrowsing);
    return {pageSettings, securitySettings, conversion};
}

void ProgramViews::StartConversion(QWidget* conversionView)
{
    // For any other widget, or null, the cast yields null and nothing happens.
    if (auto* conversion = qobject_cast<Cviewpdfconversion*>(conversionView))
        conversion->StartConversion();
}

void ProgramViews::ShowGhostscriptPrompt(QWidget* parent)
{
    // Modal: exec blocks until the user closes the dialog, and its result is not used.
    GSLinkDlg dlg(parent);
    dlg.exec();
}

}  // namespace app
