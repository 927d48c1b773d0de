/*
 * Builds and runs the program's main window: commands, menus, toolbar and status bar, then a
 * splitter with the folder tree on the left. On the right, the item list sits above a stack of
 * lower views: the preview, then three wizard views. Every command is a QAction kept by id in
 * m_commands, so creation must run in the order commands, menus, toolbar, status bar. The store
 * commands follow m_nPhase and the status pane follows m_nStatusText through their Changed
 * signals. Conversion commands run the checks, gather the selection and enter the wizard. Closing
 * asks first, clears temporary files and ends the process, and an application-wide event filter
 * drives the logo area at the top right.
 */
#include "shell/CMainFrame.h"

#include "pdfprinter/GhostscriptPaths.h"
#include "pdfprinter/PrintJob.h"
#include "platform/dispatch/CException.h"
#include "platform/system/MessageBox.h"
#include "platform/system/PrivateTempFolder.h"
#include "platform/system/SystemPaths.h"
#include "shell/AppLook.h"
#include "shell/CAboutDlg.h"
#include "shell/CBCGPMSMToolBar.h"
#include "shell/CListviewmails.h"
#include "shell/CSplitterwndmails.h"
#include "shell/CTreeviewfolders.h"
#include "shell/Cdlgselectpst.h"
#include "shell/Chtmlpreview.h"
#include "shell/FrameTexts.h"
#include "platform/system/GuiThreadCall.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QUrl>

#include <cstdlib>
#include <set>

namespace {

// The tree starts 200 pixels wide against 800 for the right side, and only the right side grows
// with the window.
constexpr int kTreeColumnWidth = 200;  // the folder tree's column
constexpr int kCheckedState = 3;       // tree state image of a checked folder

// The logo area at the top right of the window.
constexpr int kLogoLeftFromRight = 95;
// For a 1012-pixel-wide window the logo area runs from x 917 to 1006. It is 90 pixels wide, 70
// high for the hand cursor and 60 high for clicks.
constexpr int kLogoRightFromRight = 5;
constexpr int kLogoHandHeight = 70;
constexpr int kLogoClickHeight = 60;
// The click area vanishes when its left edge would be at 295 or less, that is, for windows 390
// pixels wide or narrower.
constexpr int kLogoClickMinLeft = 295;

}  // namespace

CMainFrame::CMainFrame(std::unique_ptr<shell::RightPaneViews> views, QWidget* parent,
                       shell::MainFrameOptions options)
    : QMainWindow(parent),
      m_pViews(std::move(views)),
      m_options(std::move(options)),
      m_fnEndProcess([](int code) { std::_Exit(code); })
{
    // These are the default conversion checks, and SetConversionChecks replaces them.
    m_fnConversionChecks = [this] { return RunConversionChecks(); };
    setWindowTitle(shell::kAppTitle);
    setWindowIcon(QIcon(shell::kAppIconImage));
    // Read before OnCreate, whose first step applies it.
    m_nAppLook = shell::ReadApplicationLook();
    OnCreate();
    OnCreateClient();
    OnGetMinMaxInfo();

    // The commands and the status pane follow the state they show as it changes.
    connect(&m_nPhase, &shell::ShownValue::Changed, this, &CMainFrame::OnUpdateStoreCommand);
    connect(&m_nStatusText, &shell::ShownValue::Changed, this, &CMainFrame::OnUpdateStatusPane);
    // Changed fires only on a change, so both are brought up to date once here.
    OnUpdateStoreCommand();
    OnUpdateStatusPane();
    // Mouse messages of every widget of the window pass here first (the logo area).
    qApp->installEventFilter(this);
}

CMainFrame::~CMainFrame()
{
    // The views use the run state this window is: they go while it is whole.
    delete takeCentralWidget();
    // Pops the hand cursor that OnLogoMouse pushed if the pointer is still over the logo, so the
    // override does not outlive the window.
    if (m_bHandCursor)
        QApplication::restoreOverrideCursor();
}

// ---- creation ---------------------------------------------------------------------------------

void CMainFrame::OnCreate()
{
    OnAppLook(m_nAppLook);
    // The order matters. Menus look commands up by id, the toolbar puts its toggle into the second
    // menu (View), and the status bar binds to the ViewStatusBar command.
    CreateCommands();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
}

QAction* CMainFrame::AddCommand(int id, const QString& text, const QString& status,
                                const QString& tooltip, const QString& icon)
{
    // The action belongs to the window and its object name is the id as a number. The tooltip
    // falls back to the status text, and a later command with the same id replaces the earlier one
    // in m_commands.
    auto* action = new QAction(text, this);
    action->setObjectName(QString::number(id));
    action->setStatusTip(status);
    action->setToolTip(tooltip.isEmpty() ? status : tooltip);
    if (!icon.isEmpty())
        action->setIcon(QIcon(icon));
    m_commands.insert(id, action);
    return action;
}

void CMainFrame::BindKeys(QAction* action, const QList<QKeySequence>& keys)
{
    // The keys are part of the menu texts, so they live in shortcuts of their own; a disabled
    // action ignores the trigger.
    for (const QKeySequence& key : keys) {
        // There is one shortcut per key, so Help answers to both Ctrl+H and F1.
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, action, &QAction::trigger);
    }
}

void CMainFrame::CreateCommands()
{
    using namespace shell;
    // The images are taken in toolbar order, from index 0 for Open through 5 for Help.
    const QString* images = kToolbarImages;
    QAction* open = AddCommand(cmd::Open, kMenuOpen, kPromptOpen.status, kPromptOpen.tooltip,
                               images[0]);
    connect(open, &QAction::triggered, this, &CMainFrame::OnOpenPstFile);
    BindKeys(open, {QKeySequence(Qt::CTRL | Qt::Key_O)});

    QAction* openFile = AddCommand(cmd::OpenPstFile, kMenuOpen, QStringLiteral("Open pst file"),
                                   QString());
    connect(openFile, &QAction::triggered, this, &CMainFrame::OnOpenPstFile);

    QAction* mailbox = AddCommand(cmd::MyMailbox, kMenuMyMailbox, kPromptMyMailbox.status,
                                  kPromptMyMailbox.tooltip, images[1]);
    connect(mailbox, &QAction::triggered, this, &CMainFrame::OnMyMailbox);
    BindKeys(mailbox, {QKeySequence(Qt::CTRL | Qt::Key_M)});

    QAction* refresh = AddCommand(cmd::Refresh, kMenuRefresh, kPromptRefresh.status,
                                  kPromptRefresh.tooltip, images[2]);
    connect(refresh, &QAction::triggered, this, &CMainFrame::OnRefresh);
    BindKeys(refresh, {QKeySequence(Qt::CTRL | Qt::Key_R)});

    QAction* folders = AddCommand(cmd::ConvertFolders, kMenuConvertFolders,
                                  kPromptConvertFolders.status, kPromptConvertFolders.tooltip,
                                  images[3]);
    connect(folders, &QAction::triggered, this, &CMainFrame::OnConvertSelectedFolders);
    BindKeys(folders, {QKeySequence(Qt::CTRL | Qt::Key_F)});

    QAction* items = AddCommand(cmd::ConvertItems, kMenuConvertItems, kPromptConvertItems.status,
                                kPromptConvertItems.tooltip, images[4]);
    connect(items, &QAction::triggered, this, &CMainFrame::OnConvertSelectedItems);
    BindKeys(items, {QKeySequence(Qt::CTRL | Qt::Key_I)});

    QAction* help = AddCommand(cmd::HelpFile, kMenuHelp, kPromptHelp.status, kPromptHelp.tooltip,
                               images[5]);
    connect(help, &QAction::triggered, this, &CMainFrame::OnHelpFile);
    BindKeys(help, {QKeySequence(Qt::CTRL | Qt::Key_H), QKeySequence(Qt::Key_F1)});

    QAction* about = AddCommand(cmd::About, kMenuAbout, kPromptAbout.status, kPromptAbout.tooltip);
    connect(about, &QAction::triggered, this, &CMainFrame::OnAppAbout);

    QAction* exitAction = AddCommand(cmd::Exit, kMenuExit, QString(), QString());
    // Exit goes through close(), so it passes the busy check and the confirmation in OnClose.
    connect(exitAction, &QAction::triggered, this, &QWidget::close);

    QAction* statusBarAction = AddCommand(cmd::ViewStatusBar, kMenuStatusBar, QString(), QString());
    statusBarAction->setCheckable(true);
    // Checked at start because the status bar is shown; unchecking it hides the bar through the
    // connection made in CreateStatusBar.
    statusBarAction->setChecked(true);
}

void CMainFrame::CreateMenus()
{
    m_wndMenuBar = menuBar();
    m_wndMenuBar->setObjectName(QStringLiteral("menuBar"));
    auto addMenu = [this](const QString& title, const QList<int>& ids) {
        QMenu* menu = m_wndMenuBar->addMenu(title);
        for (int id : ids) {
            // An id of 0 stands for a separator.
            if (id == 0)
                menu->addSeparator();
            else
                menu->addAction(m_commands.value(id));
        }
        // Each menu brings the store commands' enabled state up to date just before it opens.
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::OnUpdateStoreCommand);
        return menu;
    };
    using namespace shell;
    addMenu(QStringLiteral("&File"), {cmd::Open, cmd::MyMailbox, 0, cmd::Exit});
    // A placeholder so the id is known; CreateToolBar replaces it with the toolbar's own toggle.
    m_commands.insert(cmd::ViewToolbar, nullptr);  // filled in with the toolbar
    // Left empty here; CreateToolBar fills it.
    addMenu(QStringLiteral("&View"), {});
    addMenu(QStringLiteral("&Tools"), {cmd::Refresh, cmd::ConvertFolders, cmd::ConvertItems});
    addMenu(QStringLiteral("&Help"), {cmd::HelpFile, cmd::About});
}

void CMainFrame::CreateToolBar()
{
    using namespace shell;
    m_wndToolBar = new CBCGPMSMToolBar(QStringLiteral("Toolbar"), this);
    m_wndToolBar->setObjectName(QStringLiteral("toolBar"));
    m_wndToolBar->setMouseTracking(true);
    for (int id : {cmd::Open, cmd::MyMailbox, cmd::Refresh, cmd::ConvertFolders, cmd::ConvertItems,
                   cmd::HelpFile})
        m_wndToolBar->addAction(m_commands.value(id));
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);

    QAction* toggle = m_wndToolBar->toggleViewAction();
    toggle->setText(kMenuToolbar);
    toggle->setObjectName(QString::number(cmd::ViewToolbar));
    m_commands.insert(cmd::ViewToolbar, toggle);
    // The View menu is found by its position, so it must stay the second menu added in
    // CreateMenus.
    QMenu* view = m_wndMenuBar->actions().at(1)->menu();
    view->addAction(toggle);
    view->addAction(m_commands.value(cmd::ViewStatusBar));
}

void CMainFrame::CreateStatusBar()
{
    m_wndStatusBar = statusBar();
    m_wndStatusBar->setObjectName(QStringLiteral("statusBar"));
    m_pStatusPane = new QLabel(m_wndStatusBar);
    m_pStatusPane->setObjectName(QStringLiteral("statusPane0"));
    // With a stretch of 1, the text pane takes the width the permanent indicators leave.
    m_wndStatusBar->addWidget(m_pStatusPane, 1);
    // The lock-key indicators: their state cannot be read portably here, so they stay greyed.
    const std::pair<const char*, QString> indicators[] = {{"59137", shell::kIndicatorCaps},
                                                          {"59138", shell::kIndicatorNum},
                                                          {"59139", shell::kIndicatorScroll}};
    for (const auto& [id, text] : indicators) {
        auto* label = new QLabel(text, m_wndStatusBar);
        label->setObjectName(QLatin1String(id));
        label->setEnabled(false);
        m_wndStatusBar->addPermanentWidget(label);
    }
    QAction* toggle = m_commands.value(shell::cmd::ViewStatusBar);
    // The bar's visibility follows the View menu's checkmark.
    connect(toggle, &QAction::toggled, m_wndStatusBar, &QWidget::setVisible);
}

void CMainFrame::OnCreateClient()
{
    m_wndSplitter = new QSplitter(Qt::Horizontal, this);
    m_wndSplitter->setObjectName(QStringLiteral("outerSplitter"));
    // The tree reports through this window and takes its message box and password prompt from the
    // options the window was given.
    m_pFolderTree = new CTreeviewfolders(*this, m_wndSplitter,
                                         {.showMessage = m_options.showMessage,
                                          .library = {.passwordPrompt = m_options.askPassword}});
    m_pFolderTree->setObjectName(QStringLiteral("folderTree"));
    m_wndSplitter->addWidget(m_pFolderTree);
    m_wndRightSplitter = new CSplitterwndmails(m_wndSplitter);
    m_wndSplitter->addWidget(m_wndRightSplitter);

    auto* preview = new Chtmlpreview(m_wndRightSplitter);
    preview->setObjectName(QStringLiteral("previewView"));
    // The wizard views come from the program's target, their signals tied to the slots here.
    const shell::RightPaneViews::WizardViews wizard = m_pViews->CreateWizardViews(
        *this, [this] { return FolderTreeControl(); }, m_wndRightSplitter);
    // The wizard views were handed FolderTreeControl as a function. They therefore see its answer
    // at the time they ask, including a tree set later with SetFolderTreeControl.
    wizard.pageSettings->setObjectName(QStringLiteral("pageSettingsView"));
    wizard.securitySettings->setObjectName(QStringLiteral("securitySettingsView"));
    wizard.conversion->setObjectName(QStringLiteral("conversionView"));
    // The order of AddView fixes the indices SwitchView uses: 0 for the preview, 1 for page
    // settings, 2 for security settings and 3 for conversion.
    for (QWidget* view : {static_cast<QWidget*>(preview), wizard.pageSettings,
                          wizard.securitySettings, wizard.conversion})
        m_wndRightSplitter->AddView(view);

    m_pListPane = new CListviewmails(m_wndRightSplitter);
    m_pListPane->setObjectName(QStringLiteral("itemList"));
    // The list becomes the upper pane, above whichever lower view is current.
    m_wndRightSplitter->SetUpperPane(m_pListPane);

    m_wndSplitter->setStretchFactor(0, 0);
    m_wndSplitter->setStretchFactor(1, 1);
    m_wndSplitter->setSizes({kTreeColumnWidth, kTreeColumnWidth * 4});
    setCentralWidget(m_wndSplitter);

    // Shows the preview; the call below caches it in m_pPreview.
    m_wndRightSplitter->SwitchView(0);
    GetPreviewView();

    // The tree lists into the item list and previews into the preview pane while the lower pane
    // shows it; m_pItemListView is set once a source is opened or a folder listed.
    m_pFolderTree->SetItemListView(m_pListPane);
    m_pFolderTree->SetPreview(preview);
    connect(m_pFolderTree, &CTreeviewfolders::ItemListTaken, this,
            [this](CListviewmails* list) { m_pItemListView = list; });
    connect(m_pListPane, &CListviewmails::ConvertSelectedItemsRequested, this,
            &CMainFrame::OnConvertSelectedItems);
}

void CMainFrame::OnGetMinMaxInfo()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, no minimum size is set.
    if (screen != nullptr)
        setMinimumSize(MinimumTrackSize(screen->size()));
}

// ---- views ------------------------------------------------------------------------------------

Chtmlpreview* CMainFrame::GetPreviewView()
{
    // qobject_cast yields null when the current lower view is not the preview, so m_pPreview is
    // null while a wizard view is shown.
    m_pPreview = qobject_cast<Chtmlpreview*>(m_wndRightSplitter->CurrentView());
    return m_pPreview;
}

quint32 CMainFrame::OnProbeMessage(quint32 message)
{
    // The message is echoed back; the application compares the answer with g_uProbeMessage before
    // bringing this window forward.
    return message;
}

CListviewmails* CMainFrame::ItemListPane() const
{
    return m_pListPane;
}

void CMainFrame::EnterWizard()
{
    // The wizard takes the whole right side. The list is collapsed, the tree is disabled, the
    // store commands are disabled through the phase, and then the page settings view (index 1) is
    // shown.
    m_wndRightSplitter->CollapseUpperPane();
    m_pFolderTree->setEnabled(false);
    SetPhase(Wizard);
    m_pPageSettingsView = m_wndRightSplitter->SwitchView(1);
}

void CMainFrame::ShowPageSettingsView()
{
    m_wndRightSplitter->CollapseUpperPane();
    m_pPageSettingsView = m_wndRightSplitter->SwitchView(1);
}

void CMainFrame::ReturnToBrowsing()
{
    m_wndRightSplitter->RestoreUpperPane();
    m_pFolderTree->setEnabled(true);
    // No phase is set here, so the store commands come back only if the phase has already left
    // Wizard and Converting.
    OnUpdateStoreCommand();
    // Only re-reads the current view; m_pPreview is non-null only if the preview is the view
    // shown.
    GetPreviewView();
}

void CMainFrame::ShowSecuritySettingsView()
{
    m_wndRightSplitter->CollapseUpperPane();
    m_pSecuritySettingsView = m_wndRightSplitter->SwitchView(2);
}

void CMainFrame::ShowConversionView()
{
    m_wndRightSplitter->CollapseUpperPane();
    m_pConversionView = m_wndRightSplitter->SwitchView(3);
    // The conversion starts only when switching produced a view.
    if (m_pConversionView != nullptr)
        m_pViews->StartConversion(m_pConversionView);
}

// ---- commands ---------------------------------------------------------------------------------

QAction* CMainFrame::CommandAction(int id) const
{
    return m_commands.value(id);
}

void CMainFrame::SetPhase(int phase)
{
    m_nPhase = phase;  // Changed() brings the commands up to date before this returns
}

void CMainFrame::OnUpdateStoreCommand()
{
    const int phase = m_nPhase.load();
    // Only the five store commands depend on the phase; Help, About, Exit and the view toggles are
    // left as they are.
    const bool enabled = phase != Wizard && phase != Converting;
    using namespace shell;
    for (int id : {cmd::Open, cmd::MyMailbox, cmd::Refresh, cmd::ConvertItems, cmd::ConvertFolders})
        m_commands.value(id)->setEnabled(enabled);
}

void CMainFrame::OnUpdateStatusPane()
{
    int expected = m_nStatusText.load();
    // Wait stays shown until another value is stored. Stopped, Done and the two failure texts are
    // shown, then the value is reset to Unchanged, which falls to the default branch and leaves
    // the text on screen. The reset happens only if the value is still the one just shown; a value
    // stored in the meantime is kept.
    switch (expected) {
    case Wait:
        m_pStatusPane->setText(shell::kStatusWait);
        break;
    case Stopped:
        m_pStatusPane->setText(shell::kStatusStopped);
        m_nStatusText.compare_exchange_strong(expected, Unchanged);
        break;
    case Done:
        m_pStatusPane->setText(shell::kStatusDone);
        m_nStatusText.compare_exchange_strong(expected, Unchanged);
        break;
    case Failed:
    case DoneWithFailures:
        m_pStatusPane->setText(
            FailedRunText(expected == Failed ? shell::kStatusFailed : shell::kStatusSomeFailed));
        m_nStatusText.compare_exchange_strong(expected, Unchanged);
        break;
    default:
        break;
    }
}

QString CMainFrame::FailedRunText(const QString& outcome) const
{
    const QString reason = m_strFirstFailure.Get();
    // With no recorded reason, the outcome just ends with a full stop. With a reason R, it reads
    // as the outcome, a colon and R.
    return reason.isEmpty() ? outcome + QLatin1Char('.') : outcome + QStringLiteral(": ") + reason;
}

QString CMainFrame::StatusText() const
{
    return m_pStatusPane->text();
}

void CMainFrame::OnOpenPstFile()
{
    // A cancelled dialog changes nothing, not even the stored PST path.
    Cdlgselectpst dlg(this, m_options.showMessage);
    if (dlg.exec() != QDialog::Accepted)
        return;
    shell::BusyState::WaitCursor wait(m_busy);
    // The tree is read back from the outer splitter's first pane.
    m_pFolderTree = qobject_cast<CTreeviewfolders*>(m_wndSplitter->widget(0));
    // Kept for Refresh, which reopens this path when the root is not the mailbox.
    m_strPstPath = dlg.GetPstPath();
    m_pFolderTree->LoadStore(m_strPstPath, 0);
}

void CMainFrame::OnMyMailbox()
{
    // Cleared when the user opens the mailbox; Refresh sets it to 1 before its own reload.
    m_bReuseProfile = 0;
    shell::BusyState::WaitCursor wait(m_busy);
    m_pFolderTree = qobject_cast<CTreeviewfolders*>(m_wndSplitter->widget(0));
    m_pFolderTree->LoadStore(QString(), 1);
}

void CMainFrame::OnRefresh()
{
    // The items gathered for an earlier conversion are dropped.
    m_SelectedItems.Set({});
    m_bReuseProfile = 1;
    // A mailbox logs on again to its profile without asking; anything else reopens the PST
    // path last confirmed in the Open dialog.
    const bool mailbox = m_pFolderTree->GetRootName() == shell::kMailboxRootName;
    m_pFolderTree->LoadStore(m_strPstPath, mailbox ? 1 : 0);
}

void CMainFrame::SetConversionChecks(std::function<bool()> checks)
{
    m_fnConversionChecks = std::move(checks);
}

bool CMainFrame::RunConversionChecks()
{
    try {
        // The checks run in order and stop at the first that fails. The mail handler's readiness
        // comes first, and an exception there shows its text. The Ghostscript paths follow: 1
        // passes and 0 offers the Ghostscript prompt.
        if (m_pFolderTree->m_Handler.CheckOutlookReady() == 0)
            return false;  // the handler has said why where there is something to say
    } catch (const CException& e) {
        platform::ShowMessage(m_options.showMessage, e.ErrorText(),
                              platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return false;
    }
    const int gs = InitGsPaths(m_options.showMessage);
    if (gs == 1)
        return true;
    // -1: what stands in the way (a damaged registry file, a settings file that cannot be read or
    // written) has been named; offering to download Ghostscript would give the wrong cause (#23).
    if (gs == 0)
        m_pViews->ShowGhostscriptPrompt(this);
    return false;
}

void CMainFrame::OnConvertSelectedItems()
{
    if (m_pItemListView == nullptr)
        return;  // no source was ever opened
    // The scope is set and the old selection dropped before the checks, so a failed check leaves
    // the gathered items empty.
    m_nScope = Items;
    m_SelectedItems.Set({});
    if (!m_fnConversionChecks())
        return;
    CollectSelectedItems();
    // When no row was selected, the message is shown instead of entering the wizard.
    if (m_SelectedItems.With([](const TextMultiMap& items) { return items.empty(); })) {
        platform::ShowMessage(m_options.showMessage, shell::kMsgNoMailSelected,
                              platform::MB_OK | platform::MB_ICONASTERISK);
        return;
    }
    EnterWizard();
}

void CMainFrame::CollectSelectedItems()
{
    // Every item is filed under the folder current now, one multimap entry per selected row. For
    // example, three rows in folder F give three entries with the key F.
    const QString folder = m_strCurrentFolder.Get();
    const QStringList entryIds = SelectedRowTexts(*m_pItemListView, ColEntryID);
    m_SelectedItems.With([&](TextMultiMap& items) {
        for (const QString& entryId : entryIds)
            items.emplace(folder, entryId);
    });
}

QStringList CMainFrame::SelectedRowTexts(const QAbstractItemView& view, int column)
{
    const QItemSelectionModel* selection = view.selectionModel();
    // Without a selection model or a model there is nothing to read.
    if (selection == nullptr || view.model() == nullptr)
        return {};
    // Every selected row, visible or scrolled away, from the first row to the last.
    std::set<int> rows;
    // Ranges may cover the same row more than once. The set removes duplicates and orders the
    // rows, so ranges over rows 5–6 and row 2 give 2, 5, 6.
    for (const QItemSelectionRange& range : selection->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.insert(row);
    QStringList texts;
    for (int row : rows)
        texts << view.model()->index(row, column).data().toString();
    return texts;
}

void CMainFrame::OnConvertSelectedFolders()
{
    // Nothing happens until a store has been loaded.
    if (m_bStoreLoaded == 0)
        return;
    // The checks come before the checked-folder test, so the no-folder message appears only once
    // they pass.
    if (!m_fnConversionChecks())
        return;
    m_nScope = Folders;
    const TreeControl* tree = FolderTreeControl();
    // A checked root stands for the items of the store's top folder (#15).
    const bool checked = tree != nullptr
                         && (tree->GetCheckState(tree->GetRootItem()) == kCheckedState
                             || HasCheckedFolder(*tree, tree->GetRootItem()));
    if (!checked) {
        platform::ShowMessage(m_options.showMessage, shell::kMsgNoFolderChecked,
                              platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return;
    }
    EnterWizard();
}

bool CMainFrame::HasCheckedFolder(const TreeControl& tree, HTREEITEM item)
{
    // Walks every descendant of item depth first and stops at the first checked one. The item
    // itself is not tested, so the caller tests the root on its own.
    if (item == TVI_NONE)
        return false;
    for (HTREEITEM child = tree.GetChildItem(item); child != TVI_NONE;
         child = tree.GetNextSiblingItem(child)) {
        if (tree.GetCheckState(child) == kCheckedState || HasCheckedFolder(tree, child))
            return true;
    }
    return false;
}

void CMainFrame::SetFolderTreeControl(TreeControl* tree)
{
    m_pTreeControl = tree;
}

TreeControl* CMainFrame::FolderTreeControl() const
{
    // A tree set with SetFolderTreeControl takes precedence over the folder tree widget's own.
    if (m_pTreeControl != nullptr)
        return m_pTreeControl;
    return m_pFolderTree->m_pTree;
}

void CMainFrame::OnHelpFile()
{
    const QString path = QDir(platform::ProgramFolder()).filePath(shell::kHelpFileName);
    if (!QFileInfo::exists(path))
        return;  // a missing help file gives no message
    OpenHelpPage(path);
}

void CMainFrame::OpenHelpPage(const QString& path)
{
    // #23: without a launcher or a browser Help did nothing but write a line on standard error.
    // xdg-open ends with a failure when nothing can show the page; it may also run as long as
    // the browser it started.
    auto* opener = new QProcess(this);
    // The process's output goes to the program's own output, and its input is empty.
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    // Shared by both failure paths: it schedules the process object for deletion and names the
    // page that could not be opened.
    const auto failed = [showMessage = m_options.showMessage, path, opener] {
        opener->deleteLater();
        platform::ShowMessage(showMessage, shell::kMsgHelpNotOpened.arg(path),
                              platform::MB_OK | platform::MB_ICONEXCLAMATION);
    };
    connect(opener, &QProcess::errorOccurred, this, [failed](QProcess::ProcessError error) {
        // Only a failure to start is handled here. A crash or a non-zero exit reaches finished
        // below, and a process that never started emits no finished, so the message comes once.
        if (error == QProcess::FailedToStart)
            failed();
    });
    connect(opener, &QProcess::finished, this,
            [failed, opener](int code, QProcess::ExitStatus status) {
                // Either way, the process object is deleted once the process ends.
                if (status == QProcess::NormalExit && code == 0)
                    opener->deleteLater();
                else
                    failed();
            });
    opener->start(QStringLiteral("xdg-open"), {path});
}

void CMainFrame::OnAppAbout()
{
    CAboutDlg dlg(this, m_options.showMessage);
    dlg.exec();
}

void CMainFrame::OnAppLook(int id)
{
    shell::BusyState::WaitCursor wait(m_busy);
    m_nAppLook = id;
    // Repaints only when the look was applied.
    if (shell::ApplyAppLook(id))
        update();
}

// ---- closing ----------------------------------------------------------------------------------

void CMainFrame::SetProcessEnd(std::function<void(int)> end)
{
    m_fnEndProcess = std::move(end);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The window is never destroyed by a close: either it stays, or the process ends.
    event->ignore();
    OnClose();
}

void CMainFrame::OnClose()
{
    // While work is in progress the window only says it is busy and stays open.
    if (!m_busy.IsIdle()) {
        platform::ShowMessage(m_options.showMessage, shell::kMsgBusy,
                              platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return;
    }
    if (platform::ShowMessage(m_options.showMessage, shell::kMsgConfirmClose,
                              platform::MB_YESNO | platform::MB_ICONQUESTION)
        != platform::IDYES)
        return;
    pdfprinter::RemoveJobFiles();
    // Ends at once, with code 1, without tearing down windows or threads (a loader may run).
    // The previews and other temporary files go with the program (#14).
    platform::RemovePrivateTempFolder();
    m_fnEndProcess(1);
}

// ---- window size and logo area ----------------------------------------------------------------

QSize CMainFrame::MinimumTrackSize(QSize screen)
{
    // A 1920x1080 screen gives a minimum of 1012x557. A 1024x768 screen is narrower than 1025, so
    // it gives 850x526.
    if (screen.width() < 1025 || screen.height() < 600)
        return {850, 526};
    return {1012, 557};
}

QRect CMainFrame::LogoHandRect(QSize client)
{
    // The rectangles are in the window's own coordinates and measured from its right edge, so they
    // follow the window as it is resized.
    const int right = client.width();
    return {right - kLogoLeftFromRight, 0, kLogoLeftFromRight - kLogoRightFromRight,
            kLogoHandHeight};
}

QRect CMainFrame::LogoClickRect(QSize client)
{
    const int right = client.width();
    // An empty rectangle contains no point, so on a narrow window clicks never open the page.
    if (right - kLogoLeftFromRight <= kLogoClickMinLeft)
        return {};
    return {right - kLogoLeftFromRight, 0, kLogoLeftFromRight - kLogoRightFromRight,
            kLogoClickHeight};
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    platform::SeeEventFromAnyThread(event);
    const QEvent::Type type = event->type();
    // Only moves, presses and leaves matter here, and the filter never consumes an event.
    if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress || type == QEvent::Leave) {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        // Only the window's own widgets: a dialog it owns is not part of the logo area. A mouse
        // event travels up to the parents of the widget that ignores it; look at it once.
        if (widget != nullptr && widget->window() == this && IsFirstReceiver(widget, event))
            OnLogoMouse(event);
    }
    return QMainWindow::eventFilter(watched, event);  // the message is processed normally too
}

bool CMainFrame::IsFirstReceiver(const QWidget* widget, const QEvent* event) const
{
    // A Leave goes to one widget only, so it always counts.
    if (event->type() == QEvent::Leave)
        return true;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    const QPoint pos = mapFromGlobal(mouse->globalPosition().toPoint());
    // The deepest child under the pointer, or the widget holding the mouse grab, is taken as the
    // first receiver. A parent that sees the same event later fails the comparison, so a press on
    // a toolbar button counts at the button and not again at the toolbar.
    const QWidget* target = childAt(pos);
    if (QWidget* grabber = QWidget::mouseGrabber(); grabber != nullptr)
        target = grabber;
    return widget == (target != nullptr ? target : this);
}

void CMainFrame::OnLogoMouse(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        const QPoint pos = mapFromGlobal(mouse->globalPosition().toPoint());
        const QRect area = LogoClickRect(size());
        // Only a left press inside the click area opens the page, and a press never changes the
        // cursor.
        if (mouse->button() == Qt::LeftButton && area.contains(pos))
            QDesktopServices::openUrl(QUrl(shell::kMakerWebPage));
        return;
    }
    const QPoint pos = event->type() == QEvent::MouseMove ? mapFromGlobal(
                           static_cast<const QMouseEvent*>(event)->globalPosition().toPoint())
                                                          : mapFromGlobal(QCursor::pos());
    const bool inside = LogoHandRect(size()).contains(pos);
    // The override cursor is pushed once on entering and popped once on leaving, which keeps Qt's
    // cursor stack balanced. m_bHandCursor records whether one is pushed.
    if (inside == m_bHandCursor)
        return;
    m_bHandCursor = inside;
    if (inside)
        QApplication::setOverrideCursor(Qt::PointingHandCursor);
    else
        QApplication::restoreOverrideCursor();
}
