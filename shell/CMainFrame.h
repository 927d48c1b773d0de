#pragma once
// The main window and holder of the shared run state (RunState). It builds the menu bar, the
// main toolbar and the status bar, divides its client area into the folder tree on the left and,
// on the right, the item list above a lower pane in which four views take turns
// (CSplitterwndmails), carries the store and convert commands, shows the run's state in the
// status bar, and ends the process when the user closes it. Widgets and slots: GUI thread only;
// the RunState members: any thread.
#include "mailstore/TreeControl.h"
#include "shell/MainFrameOptions.h"
#include "shell/RightPaneViews.h"
#include "shell/RunState.h"

#include <QMainWindow>
#include <QMap>

#include <functional>
#include <memory>

class CBCGPMSMToolBar;
class CListviewmails;
class CSplitterwndmails;
class CTreeviewfolders;
class Chtmlpreview;
class QAbstractItemView;
class QAction;
class QLabel;
class QMenuBar;
class QSplitter;
class QStatusBar;

class CMainFrame : public QMainWindow, public RunState {
    Q_OBJECT
public:
    // `views`: the wizard views and the Ghostscript prompt, from the program's target (not null);
    // `options`: the prompts the window and its views put to the user.
    explicit CMainFrame(std::unique_ptr<shell::RightPaneViews> views, QWidget* parent = nullptr,
                        shell::MainFrameOptions options = {});
    ~CMainFrame() override;

    // The preview view when the lower pane shows it, else null; also kept in m_pPreview.
    Chtmlpreview* GetPreviewView();
    // Answers the single-instance probe with the probe's own number.
    quint32 OnProbeMessage(quint32 message);
public slots:
    // Wizard page 2's Back: the page settings again (lower pane index 1), list still collapsed.
    void ShowPageSettingsView();
    // Wizard page 1's Next: the security settings page (lower pane index 2).
    void ShowSecuritySettingsView();
    // Wizard page 2's Next: the conversion view (lower pane index 3), which starts the run.
    void ShowConversionView();
    // Back from the first page or the conversion view (which have set the phase to browsing):
    // the folder tree enabled, the item list 200 pixels high again, the preview shown.
    void ReturnToBrowsing();

public:
    // True when an item below `item` (not `item` itself) is checked (state 3), searched depth
    // first in tree order.
    static bool HasCheckedFolder(const TreeControl& tree, HTREEITEM item);
    // The text in `column` of every selected row of `view`, in the rows' order in the view.
    static QStringList SelectedRowTexts(const QAbstractItemView& view, int column);
    // The smallest size of the window on a screen of `screen`.
    static QSize MinimumTrackSize(QSize screen);
    // The logo area at the top right: where the pointer becomes a hand, and where a click opens
    // the maker's web page (empty when the window is too narrow for it).
    static QRect LogoHandRect(QSize client);
    static QRect LogoClickRect(QSize client);

    // The prompts handed in at construction, which the views it builds are handed too.
    const shell::MainFrameOptions& Prompts() const { return m_options; }
    // The action of a command number (shell::cmd), or null.
    QAction* CommandAction(int id) const;
    // The status bar's first pane.
    QString StatusText() const;
    // Sets m_nPhase and brings the commands up to date at once.
    void SetPhase(int phase);
    // The folder tree the convert command searches; by default the folder tree view's model.
    void SetFolderTreeControl(TreeControl* tree);
    // The checks both convert commands make before anything else: the mail client is ready and
    // Ghostscript is found (else GSLinkDlg). False: the command stops. Tests replace them.
    void SetConversionChecks(std::function<bool()> checks);
    // What ends the process after a confirmed close (by default std::_Exit); tests replace it.
    void SetProcessEnd(std::function<void(int)> end);
    // The item list view in the upper right pane (m_pItemListView stays null until a source
    // has been opened).
    CListviewmails* ItemListPane() const;

public slots:
    void OnOpenPstFile();
    void OnMyMailbox();
    void OnRefresh();
    void OnConvertSelectedItems();
    void OnConvertSelectedFolders();
    void OnHelpFile();
    void OnAppAbout();
    void OnAppLook(int id);
    // Close request: refused while a run is active, else confirmed, then the working files go
    // and the process ends with code 1.
    void OnClose();
    // The five store and convert commands are enabled only while browsing. Runs on every change
    // of m_nPhase (from any thread) and before a menu opens.
    void OnUpdateStoreCommand();
    // Runs on every change of m_nStatusText (from any thread).
    // Shows m_nStatusText in the first status pane: "Please Wait ..." as long as it is 0,
    // "Stopped!" or "Done." once (it then becomes 3); after a run with failed items, once,
    // "Failed: <reason>" or "Done. Some items failed: <reason>" (m_strFirstFailure).
    void OnUpdateStatusPane();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnCreate();
    void CreateCommands();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void OnCreateClient();
    QAction* AddCommand(int id, const QString& text, const QString& status, const QString& tooltip,
                        const QString& icon = {});
    void BindKeys(QAction* action, const QList<QKeySequence>& keys);
    void OnGetMinMaxInfo();
    void EnterWizard();
    void CollectSelectedItems();
    TreeControl* FolderTreeControl() const;
    bool RunConversionChecks();
    // `outcome` followed by ": " and the run's first failure reason, or by "." without one.
    QString FailedRunText(const QString& outcome) const;
    bool IsFirstReceiver(const QWidget* widget, const QEvent* event) const;
    void OnLogoMouse(QEvent* event);
    // Has the desktop's browser open the help page at `path` (xdg-open); says so, with the
    // path, when none can.
    void OpenHelpPage(const QString& path);

public:
    QSplitter* m_wndSplitter = nullptr;
    CSplitterwndmails* m_wndRightSplitter = nullptr;
    QString m_strPstPath;
    QStatusBar* m_wndStatusBar = nullptr;
    Chtmlpreview* m_pPreview = nullptr;
    // Set when a source is opened; the convert-items command does nothing while it is null.
    CListviewmails* m_pItemListView = nullptr;
    // The wizard views (Cviewpagesettings, Cviewsecuritysettings, Cviewpdfconversion) once shown.
    QWidget* m_pPageSettingsView = nullptr;
    QWidget* m_pSecuritySettingsView = nullptr;
    QWidget* m_pConversionView = nullptr;
    CTreeviewfolders* m_pFolderTree = nullptr;
    QMenuBar* m_wndMenuBar = nullptr;
    CBCGPMSMToolBar* m_wndToolBar = nullptr;
    // The id of the current look (210 to 218), from "ApplicationLook" at construction.
    int m_nAppLook = 0;

private:
    std::unique_ptr<shell::RightPaneViews> m_pViews;
    const shell::MainFrameOptions m_options;
    QMap<int, QAction*> m_commands;
    QLabel* m_pStatusPane = nullptr;
    CListviewmails* m_pListPane = nullptr;
    TreeControl* m_pTreeControl = nullptr;
    std::function<void(int)> m_fnEndProcess;
    std::function<bool()> m_fnConversionChecks;
    bool m_bHandCursor = false;
};
