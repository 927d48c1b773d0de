/*
 * Connects to a mail library's session object, logs on to a chosen or remembered profile (or opens
 * a PST file through a temporary profile), and keeps the default store for browsing and
 * conversion. The logon methods fill m_Session, m_Stores and m_Store, and CloseSession or the
 * destructor lets them go. The folder walk builds a tree from the store's root and gathers the
 * paths it could not read into m_unreadFolders, reported once the walk ends. The path methods find
 * or create folders and leave the last one in m_Folder. The item methods fill lists in batches,
 * save a preview file and look items up by EntryID. Shared fields are guarded by m_lock, which
 * some methods take again while a caller on the same thread already holds it.
 */
#include "mailstore/CZorlaOutlookHandler.h"

#include "mailstore/CCorvaneProfman.h"
#include "mailstore/ConvertedFileSink.h"
#include "mailstore/FolderTreeOwner.h"
#include "mailstore/ListColumns.h"
#include "mailstore/ListImageControl.h"
#include "mailstore/PreviewTarget.h"
#include "mailstore/ProcessModuleList.h"
#include "mailstore/ProfileChooser.h"
#include "mailstore/RichTextPrinter.h"
#include "mailstore/StoreRunState.h"
#include "platform/dispatch/COleDispatchException.h"
#include "platform/dispatch/OleDate.h"
#include "platform/mailapi/DispatchIds.h"
#include "platform/mailapi/MailClient.h"
#include "platform/mailapi/MailLibrary.h"
#include "platform/system/MessageBox.h"
#include "platform/system/PrivateTempFolder.h"
#include "platform/system/SystemPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstdio>
#include <utility>

using namespace platform::mailapi::dispid;

namespace {

constexpr int kAttachmentImage = 11;
// Check states handed to the tree's SetCheckState and compared with GetCheckState: new folder
// items start unchecked, and a listed folder with mixed children becomes partly checked.
constexpr int kUnchecked = 1;
constexpr int kPartial = 2;
constexpr int kChecked = 3;

constexpr unsigned kWarning = platform::MB_OK | platform::MB_ICONEXCLAMATION;
constexpr unsigned kInformation = platform::MB_OK | platform::MB_ICONINFORMATION;

// The label of a folder whose name cannot be read (#15).
const QString kUnreadFolderLabel = QStringLiteral("(unreadable folder)");
// Takes one path per line: the tree-relative paths collected in m_unreadFolders, with the empty
// path replaced by the root item's label.
const QString kMsgUnreadFolders = QStringLiteral(
    "Some folders of this store could not be read completely:\n%1");
// The first argument is the number of items whose open failed, the second the folder path without
// its trailing backslash.
const QString kMsgUnreadItems = QStringLiteral(
    "%1 item(s) of the folder \"%2\" could not be read.");

Variant Text(const QString& text)
{
    return Variant::FromText(text);
}

Variant Int(int value)
{
    return Variant::FromInt(value);
}

bool StopRequested(const mailstore::StoreRunState* run)
{
    // A handler without a run state is never asked to stop, so its walks and fills always run to
    // the end.
    return run != nullptr && run->LoadStopRequested();
}

QString DateText(DATE date)
{
    // A date the conversion rejects gives the fixed text "Invalid DateTime" instead of an empty
    // cell.
    QString text;
    if (!platform::dispatch::OleDateToText(date, &text))
        return QStringLiteral("Invalid DateTime");
    return text;
}

QString ReadDateText(COleDispatchDriver& object, DISPID dispid)
{
    return DateText(object.GetDate(dispid));
}

// A read of one cell: a failure leaves the cell empty.
template <class F>
QString GuardedRead(F&& read)
{
    // Only CException is caught, so any other exception type still leaves the caller.
    try {
        return read();
    } catch (const CException&) {
        return {};
    }
}

// The item (kStoreLookup) or folder (kStoreFolderLookup) with that EntryID; none when the store
// has none or the lookup fails.
COleDispatchDriver LookUpEntryId(COleDispatchDriver store, DISPID lookup, const QString& entryId)
{
    COleDispatchDriver found;
    try {
        // The failure is swallowed and the driver released, so callers test IsEmpty rather than
        // catching.
        found = store.CallObject(lookup, {Text(entryId), Int(kLookupFlags)});
    } catch (const CException&) {
        found.ReleaseDispatch();
    }
    return found;
}

// A profile whose store file cannot be opened logged on to nothing and said nothing: an empty
// tree (#23). The library's description names the file and why.
void ShowMailboxStoreFailure(const platform::MessageHandler& showMessage,
                             const COleDispatchException& failure)
{
    // Any other error code stays silent; only the store-file failure has a description worth
    // showing.
    if (failure.m_scError == platform::mailapi::kMailboxStoreFailed)
        platform::ShowMessage(showMessage, failure.m_strDescription, kWarning);
}

void ShowFailure(const platform::MessageHandler& showMessage, const CException& failure)
{
    QString text;
    // The message text is capped at 500 characters and then trimmed of surrounding whitespace
    // before it is shown with a plain OK button.
    failure.GetErrorMessage(&text, 500);
    platform::ShowMessage(showMessage, text.trimmed(), platform::MB_OK);
}

}  // namespace

CZorlaOutlookHandler::CZorlaOutlookHandler(mailstore::StoreRunState* run,
                                           mailstore::HandlerOptions options)
    : m_library(std::make_unique<const platform::mailapi::MailLibrary>(std::move(options.library))),
      m_options(std::move(options)),
      m_pRun(run)
{
    // The current folder starts empty, so CurrentFolder and SelectFolderByPath hand out nothing
    // until a lookup or path walk sets it.
    m_Folder.ReleaseDispatch();
}

CZorlaOutlookHandler::~CZorlaOutlookHandler()
{
    // Releases the store, the store list and the session, logging off first if the session is
    // still logged on.
    CloseSession();
}

COleDispatchDriver CZorlaOutlookHandler::Store() const
{
    return Copy(m_Store);
}

void CZorlaOutlookHandler::SetConvertedFileSink(mailstore::ConvertedFileSink* run)
{
    m_pConvertedFiles = run;
}

void CZorlaOutlookHandler::SetRichTextPrinter(std::shared_ptr<mailstore::RichTextPrinter> printer)
{
    std::lock_guard lock(m_lock);
    m_pRichTextPrinter = std::move(printer);
}

QString CZorlaOutlookHandler::GetPreviewFile() const
{
    return Copy(m_strPreviewFile);
}

QString CZorlaOutlookHandler::AttachmentError() const
{
    return Copy(m_strAttachmentError);
}

void CZorlaOutlookHandler::SetAttachmentError(const QString& error)
{
    std::lock_guard lock(m_lock);
    m_strAttachmentError = error;
}

QString CZorlaOutlookHandler::OutlookVersion() const
{
    return Copy(m_strOutlookVersion);
}

void CZorlaOutlookHandler::SetOutlookVersion(const QString& version)
{
    std::lock_guard lock(m_lock);
    m_strOutlookVersion = version;
}

bool CZorlaOutlookHandler::HoldsSession() const
{
    std::lock_guard lock(m_lock);
    // A session torn down while its store list is still kept (as after a failed store step) still
    // counts as held.
    return !m_Session.IsEmpty() || !m_Stores.IsEmpty();
}

COleDispatchDriver CZorlaOutlookHandler::CurrentFolder() const
{
    return Copy(m_Folder);
}

void CZorlaOutlookHandler::SetStore(COleDispatchDriver store)
{
    std::lock_guard lock(m_lock);
    m_Store = std::move(store);
}

QString CZorlaOutlookHandler::PrintEntryId() const
{
    return Copy(m_strPrintEntryId);
}

void CZorlaOutlookHandler::SetPrintEntryId(const QString& entryId)
{
    std::lock_guard lock(m_lock);
    m_strPrintEntryId = entryId;
}

QString CZorlaOutlookHandler::BodyFile(int bRtf) const
{
    std::lock_guard lock(m_lock);
    // Any value other than 1, including 0 and negative values, selects the plain-text body file.
    return bRtf == 1 ? m_strRtfFile : m_strTxtFile;
}

// ---------------------------------------------------------------------------------------------
// Session and mailbox logon

void CZorlaOutlookHandler::CloseSession()
{
    // The lock is held for the whole teardown, so no other thread reads m_Store or m_Session while
    // they are being closed.
    std::lock_guard lock(m_lock);
    if (!m_Store.IsEmpty()) {
        try {
            m_Store.Call(kStoreClose);
            // A store whose close call failed stays held until a later opening replaces it.
            m_Store.ReleaseDispatch();
        } catch (const CException&) {
        }
    }
    // The store list is let go whether or not the store closed.
    m_Stores.ReleaseDispatch();
    if (!m_Session.IsEmpty()) {
        try {
            BOOL loggedOn = 0;
            // Logoff is only called on a session that reports itself logged on; a failing read or
            // logoff is ignored and the session is released all the same.
            loggedOn = m_Session.GetBool(kSessionLoggedOn);
            if (loggedOn)
                m_Session.Call(kSessionLogoff);
        } catch (const CException&) {
        }
    }
    m_Session.ReleaseDispatch();
}

int CZorlaOutlookHandler::ListProfileNames(QStringList& names)
{
    // The collection is kept in m_ProfileNames, and any failing read throws to the caller, which
    // ends the logon with 0.
    m_ProfileNames = m_Session.GetObject(kSessionProfileNames);
    int count = 0;
    count = m_ProfileNames.GetInt(kNamesCount);
    // Positions run from 1 to the count, so an empty collection appends nothing; names are
    // appended, never cleared, and the result is 1 whenever no read throws.
    for (int position = 1; position <= count; ++position) {
        QString name;
        name = m_ProfileNames.CallText(kNamesItem, {Int(position)});
        names.append(name);
    }
    return 1;
}

BOOL CZorlaOutlookHandler::LogonMailbox()
{
    // There is no native window handle to hand to the library.
    const int window = 0;
    {
        // Earlier session objects are released before a new session is created, so a failed logon
        // never leaves an older store in place.
        std::lock_guard lock(m_lock);
        m_Session.ReleaseDispatch();
        m_Stores.ReleaseDispatch();
        m_Store.ReleaseDispatch();
    }
    // Failure to create the session object is reported once with an installation hint and ends the
    // logon with 0.
    if (!m_Session.CreateDispatch(m_library->Factory(), QStringLiteral("Redemption.RDOSession"))) {
        platform::ShowMessage(
            m_options.showMessage,
            QStringLiteral("Please make sure Outlook is installed and configured properly."),
            kWarning);
        return 0;
    }
    // A run that reuses its profile logs on again with the name remembered from the last chooser
    // logon, without asking; any failure returns 0 at once.
    if (m_pRun != nullptr && m_pRun->ReuseProfile()) {
        try {
            m_Session.Call(kSessionLogon,
                           {Text(m_strProfile), Int(0), Int(0), Int(0), Int(window), Int(0)});
        } catch (const COleDispatchException& failure) {
            ShowMailboxStoreFailure(m_options.showMessage, failure);
            return 0;
        } catch (const CException&) {
            return 0;
        }
    } else {
        QStringList names;
        try {
            ListProfileNames(names);
        } catch (const CException&) {
            return 0;
        }
        try {
            QString chosen;
            // A chooser supplied in the options replaces the dialog; any answer other than OK ends
            // the logon with 0.
            const int answer = m_options.chooseProfile
                                   ? m_options.chooseProfile(names, &chosen)
                                   : mailstore::ShowProfileChooser(names, &chosen);
            if (answer != platform::IDOK)
                return 0;
            try {
                m_Session.Call(kSessionLogon,
                               {Text(chosen), Int(0), Int(0), Int(1), Int(window), Int(0)});
            } catch (const COleDispatchException& failure) {
                // The store step below decides the result.
                ShowMailboxStoreFailure(m_options.showMessage, failure);
            } catch (const CException&) {
            }
            // Only a session that reports itself logged on has its profile name remembered for
            // later logons that reuse it.
            BOOL loggedOn = 0;
            loggedOn = m_Session.GetBool(kSessionLoggedOn);
            if (loggedOn == 1)
                m_strProfile = m_Session.GetText(kSessionProfileName);
        } catch (const CException&) {
            // A failure of the chooser or of the logged-on read is reported but does not end the
            // logon: the store step below still decides the result.
            platform::ShowMessage(m_options.showMessage, QStringLiteral("Network not connected"),
                                  kWarning);
        }
    }
    COleDispatchDriver stores;
    try {
        stores = m_Session.GetObject(kSessionStores);
    } catch (const CException&) {
        return 0;
    }
    // An empty store list means no logon took place, whichever path was taken above.
    if (stores.IsEmpty())
        return 0;
    COleDispatchDriver store;
    try {
        // The counts are read only for their failures, which end the logon.
        stores.GetInt(kStoresCount);
        store = stores.GetObject(kStoresDefault);
        {
            // Stored before the root folder is read, so a failure of that read still leaves the
            // store list and default store held for CloseSession to release.
            std::lock_guard lock(m_lock);
            m_Stores = stores;
            m_Store = store;
        }
        // Reads the root's sub-folder count through three chained calls; a store that cannot be
        // listed this way throws and ends the logon with 0.
        store.GetObject(kStoreRoot).GetObject(kFolderFolders).GetInt(kFoldersCount);
    } catch (const CException&) {
        std::lock_guard lock(m_lock);
        // The store list is kept after a failure so that HoldsSession reports it and CloseSession
        // releases it.
        m_Stores = stores;
        return 0;
    }
    // Success means only that a default store was found and its root could be listed.
    return store.IsEmpty() ? 0 : 1;
}

int CZorlaOutlookHandler::CheckOutlookReady()
{
    // A fresh session is created for each check, and any exception thrown while creating it counts
    // as not ready.
    m_Session.ReleaseDispatch();
    bool created = false;
    try {
        created = m_Session.CreateDispatch(m_library->Factory(),
                                           QStringLiteral("Redemption.RDOSession"))
                  != 0;
    } catch (...) {
        created = false;
    }
    if (!created || m_Session.IsEmpty())
        return 0;
    const QString version = m_Session.GetText(kSessionVersion);
    // The version text is stored for OutlookVersion before it is tested, so it is available
    // whatever the result.
    SetOutlookVersion(version);
    // Only a version text containing "11.0" needs the running-process check; every other version
    // is ready at once and keeps the new session.
    if (!version.contains(QStringLiteral("11.0")))
        return 1;
    const mailstore::ProcessModuleList processes;
    // An empty process list cannot show that the program is missing, so the check passes rather
    // than blocking the user.
    if (processes.IsEmpty()) {
        m_Session.ReleaseDispatch();
        return 1;
    }
    for (const auto& process : processes.Entries()) {
        // The comparison uses the upper-cased base name, so the executable is found whatever case
        // the system reports for it.
        if (process->m_strNameUpper == QStringLiteral("OUTLOOK.EXE")) {
            m_Session.ReleaseDispatch();
            return 1;
        }
    }
    // Reached only when the version matched and the process list, though not empty, holds no
    // matching executable; the session is released and the check fails.
    platform::ShowMessage(m_options.showMessage,
                          QStringLiteral("Please Open your Outlook and then click on PDF Toolbar"),
                          kWarning);
    m_Session.ReleaseDispatch();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// PST opening through a temporary profile

BOOL CZorlaOutlookHandler::OpenPstFile(const QString& path, quintptr parentWindow)
{
    // The profile manager shares the library's factory and the handler's message callback, so its
    // errors reach the user the same way.
    CCorvaneProfman profman(m_library->Factory(), m_options.showMessage);
    m_strTempProfile.clear();
    int created = 0;
    int added = 0;
    try {
        // m_strTempProfile receives the name of the new profile; the PST is only added when the
        // creation returned 1.
        created = profman.CreateTempProfile(parentWindow, m_strTempProfile);
        if (created == 1)
            added = LogonProfileWithPst(parentWindow, m_strTempProfile, path);
    } catch (const CException&) {
        // A throw from either step counts as a failed creation, so the result below is 0.
        created = 0;
    }
    // The temporary profile goes after every outcome.
    try {
        // Called after every outcome, even when creation failed and the name may still be empty;
        // its failures are ignored.
        profman.DeleteProfile(m_strTempProfile);
    } catch (const CException&) {
    }
    // Both steps must have returned exactly 1; for example created 1 and added 0 gives 0.
    return created == 1 && added == 1 ? 1 : 0;
}

int CZorlaOutlookHandler::LogonProfileWithPst(quintptr parentWindow, const QString& profile,
                                              const QString& path)
{
    // The parent window value is narrowed to int for the library's window arguments.
    const int window = static_cast<int>(parentWindow);
    COleException error;
    if (!m_Session.CreateDispatch(m_library->Factory(), QStringLiteral("Redemption.RDOSession"),
                                  &error))
        return 0;
    try {
        // Setting the parent window is best effort: a failure leaves the session as it is.
        m_Session.SetProperty(kSessionParentWindow, Int(window));
    } catch (const CException&) {
    }
    // Releases the session and the store list but leaves m_Store, so the opened PST store stays
    // usable after the logon objects go.
    auto release = [this] {
        m_Session.ReleaseDispatch();
        std::lock_guard lock(m_lock);
        m_Stores.ReleaseDispatch();
    };
    try {
        // Only a dispatch exception is caught here; other CException types reach OpenPstFile,
        // which treats them as a failed creation.
        m_Session.Call(kSessionLogon,
                       {Text(profile), Text(QString()), Int(0), Int(1), Int(window), Int(1)});
    } catch (const COleDispatchException&) {
        platform::ShowMessage(m_options.showMessage,
                              QStringLiteral("Please Open the Outlook Properly"), kWarning);
        release();
        return 0;
    }
    BOOL loggedOn = 0;
    loggedOn = m_Session.GetBool(kSessionLoggedOn);
    // A session that did not log on returns 0 without calling release; the session stays held
    // until a later logon or CloseSession.
    if (!loggedOn)
        return 0;
    COleDispatchDriver stores;
    try {
        stores = m_Session.GetObject(kSessionStores);
    } catch (const CException&) {
        return 0;
    }
    if (stores.IsEmpty())
        return 0;
    {
        std::lock_guard lock(m_lock);
        m_Stores = stores;
    }
    COleDispatchDriver store;
    try {
        // Adds the PST to the profile's store list; the returned store becomes the current store
        // below.
        store = stores.CallObject(kStoresAddPst, {Text(path), Int(1), Text(QString())});
    } catch (const COleDispatchException& failure) {
        // An empty path means no file was chosen, so nothing is shown; a cancelled password prompt
        // gets its own message and every other failure shows the library's error text.
        if (CleanErrorText(failure.m_strDescription)
            == QStringLiteral("The path cannot be empty")) {
            // Nothing to say: no file was chosen.
        } else if (failure.m_scError == platform::mailapi::kPasswordCancelled) {
            platform::ShowMessage(m_options.showMessage, QStringLiteral("File Canceled by user"),
                                  kWarning);
        } else {
            platform::ShowMessage(m_options.showMessage, GetComErrorText(failure), kWarning);
        }
        release();
        return 0;
    }
    {
        std::lock_guard lock(m_lock);
        // Set before the name is read, so a store whose name fails to read is still held in
        // m_Store although the result is 0.
        m_Store = store;
    }
    try {
        QString name;
        // The name is read only to prove the store answers; its value is not used.
        name = store.GetText(kStoreName);
    } catch (const CException&) {
        return 0;
    }
    release();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Folder walk and folder paths

int CZorlaOutlookHandler::FillFolderTree(TreeControl* tree, HTREEITEM root)
{
    COleDispatchDriver store = Store();
    COleDispatchDriver rootFolder;
    // Paths from an earlier walk are dropped so that the report below only names this store's
    // folders.
    m_unreadFolders.clear();
    try {
        rootFolder = store.GetObject(kStoreRoot);
        if (tree != nullptr)
            tree->SetItemKey(root, rootFolder.GetText(kFolderEntryId));
        AddFolderBranch(rootFolder, QString(), tree, root);
    } catch (const CException& failure) {
        // Only failures reaching the root or its first level end the walk; deeper failures are
        // collected in m_unreadFolders instead.
        ShowFailure(m_options.showMessage, failure);
        return 0;
    }
    if (StopRequested(m_pRun)) {
        // A stopped walk clears the stop flag, empties the tree and still returns 1, without
        // reporting unread folders.
        m_pRun->ClearLoadStop();
        if (tree != nullptr)
            tree->DeleteAllItems();
        return 1;
    }
    ReportUnreadFolders(tree, root);
    return 1;
}

void CZorlaOutlookHandler::ReportUnreadFolders(TreeControl* tree, HTREEITEM root)
{
    if (m_unreadFolders.isEmpty())
        return;
    // The top folder has no path of its own: it goes by the root item's label.
    const QString top = tree != nullptr ? tree->GetItemText(root) : QString();
    QStringList names;
    for (const QString& path : std::as_const(m_unreadFolders))
        names << (path.isEmpty() ? top : path);
    // A folder can be recorded several times (its name, its sub-folder list and each failed
    // sibling fetch), so each path is listed once.
    names.removeDuplicates();
    // Cleared before the message is shown, so a second call reports nothing until the next walk
    // collects paths again.
    m_unreadFolders.clear();
    platform::ShowMessage(m_options.showMessage,
                          kMsgUnreadFolders.arg(names.join(QLatin1Char('\n'))), kWarning);
}

int CZorlaOutlookHandler::AddFolderBranch(COleDispatchDriver& folder, const QString& path,
                                          TreeControl* tree, HTREEITEM item)
{
    // A folder whose sub-folders cannot be listed keeps its item without children; the walk goes
    // on with its next sibling (#15: this used to end the level that holds the folder).
    COleDispatchDriver folders;
    int count = 0;
    COleDispatchDriver child;
    bool fetched = false;
    try {
        folders = folder.GetObject(kFolderFolders);
        count = folders.GetInt(kFoldersCount);
        child = folders.CallObject(kFoldersFirst);
        fetched = true;
    } catch (const CException&) {
        // A failure before the count was read (or with a count of 0) records the folder and ends
        // the branch; a failure at the first fetch with a positive count lets the loop below skip
        // to the next sibling.
        if (count <= 0) {
            m_unreadFolders << path;
            return 1;
        }
    }
    // Positions run up to the count read above, and a stop request is checked before, during and
    // after each child, so a stop ends the walk within one sibling.
    for (int position = 1; position <= count && !StopRequested(m_pRun); ++position) {
        if (fetched) {
            // The list ran out before the count did, so the walk of this level ends.
            if (child.IsEmpty())
                break;
            AddFolderItem(child, path, tree, item);
            if (StopRequested(m_pRun))
                break;
        } else {
            // A sub-folder that cannot be opened: the next one is still taken.
            m_unreadFolders << path;
        }
        try {
            // Each step asks the collection for its next child, so the order follows the library's
            // iteration rather than the position number.
            child = folders.CallObject(kFoldersNext);
            fetched = true;
        } catch (const CException&) {
            fetched = false;
        }
        if (StopRequested(m_pRun))
            break;
    }
    return 1;
}

void CZorlaOutlookHandler::AddFolderItem(COleDispatchDriver& child, const QString& parentPath,
                                         TreeControl* tree, HTREEITEM parentItem)
{
    // A folder whose name cannot be read is still shown, under a label of its own, so that what
    // it holds can be reached: it is found again by its EntryID, not by its name.
    QString name;
    bool named = true;
    try {
        name = child.GetText(kFolderName);
    } catch (const CException&) {
        // The fixed label stands in as the name, so the tree still shows the folder and its path
        // uses the label.
        name = kUnreadFolderLabel;
        named = false;
    }
    // Paths are joined with a backslash, for example a folder Sub under Inbox gives "Inbox\Sub",
    // and the top level has no leading separator.
    const QString childPath = parentPath.isEmpty() ? name : parentPath + QLatin1Char('\\') + name;
    if (!named)
        m_unreadFolders << childPath;
    HTREEITEM childItem = TVI_NONE;
    if (tree != nullptr) {
        // The icon is chosen from the name, so an unreadable folder gets the default icon.
        const int image = GetFolderIconIndex(name);
        childItem = tree->InsertItem(name, image, image, parentItem);
        tree->SetCheckState(childItem, kUnchecked);
        // A failed EntryID read leaves the key empty; the folder item is still inserted.
        tree->SetItemKey(childItem, GuardedRead([&] { return child.GetText(kFolderEntryId); }));
    }
    COleDispatchDriver grandChildren;
    try {
        // Only whether sub-folders can be read is tested here; AddFolderBranch reads the
        // collection again before walking it.
        grandChildren = child.GetObject(kFolderFolders);
    } catch (const CException&) {
        m_unreadFolders << childPath;
        return;
    }
    // A child with a readable sub-folder collection is walked in turn, building the tree depth
    // first.
    if (!grandChildren.IsEmpty())
        AddFolderBranch(child, childPath, tree, childItem);
}

int CZorlaOutlookHandler::SelectFolderByPath(const QString& pathWithSlash,
                                             COleDispatchDriver& folder)
{
    COleDispatchDriver store = Store();
    COleDispatchDriver root;
    COleDispatchDriver rootFolders;
    try {
        root = store.GetObject(kStoreRoot);
        rootFolders = root.GetObject(kFolderFolders);
    } catch (const CException& failure) {
        // Only failures reaching the root's sub-folders are shown; failures further down the path
        // leave m_Folder empty instead.
        ShowFailure(m_options.showMessage, failure);
        return 0;
    }
    // The lock is still held when OpenFolderPath and its helpers take it again on this thread, so
    // it has to allow re-entry.
    std::lock_guard lock(m_lock);
    // Missing folders along the path are created; m_Folder ends as the last folder found or
    // created, or empty when a step failed.
    OpenFolderPath(pathWithSlash, rootFolders);
    // The result is 1 even when m_Folder is empty, so callers must test the returned folder; a
    // path without separators leaves m_Folder as an earlier call left it.
    folder = m_Folder;
    return 1;
}

int CZorlaOutlookHandler::SelectFolderByEntryId(const QString& entryId, COleDispatchDriver& folder)
{
    const COleDispatchDriver found = LookUpEntryId(Store(), kStoreFolderLookup, entryId);
    // An unknown EntryID leaves m_Folder unchanged and returns 0.
    if (found.IsEmpty())
        return 0;
    std::lock_guard lock(m_lock);
    m_Folder = found;
    folder = m_Folder;
    return 1;
}

COleDispatchDriver CZorlaOutlookHandler::OpenFolderPath(const QString& pathWithSlash,
                                                        COleDispatchDriver rootFolders)
{
    std::lock_guard lock(m_lock);
    COleDispatchDriver folders = std::move(rootFolders);
    // Only components followed by a backslash are walked: "Inbox\Sub\" has two separators and
    // walks "Inbox" then "Sub", while "Inbox\Sub" walks only "Inbox".
    const int count = CountPathSeparators(pathWithSlash);
    // The walk stops early once a step returns an empty collection, which happens when a lookup or
    // a creation fails.
    for (int k = 0; k < count && !folders.IsEmpty(); ++k) {
        const QString name = GetPathComponent(pathWithSlash, k);
        if (FolderExists(name, folders)) {
            folders = GetChildFolder(name, folders);
        } else {
            // The last component is created with class "IPF.NOTE" and the ones before it with
            // "IPF.Note".
            const QString folderClass = k == count - 1 ? QStringLiteral("IPF.NOTE")
                                                       : QStringLiteral("IPF.Note");
            folders = AddChildFolder(name, folders, folderClass);
        }
    }
    return folders;
}

COleDispatchDriver CZorlaOutlookHandler::GetChildFolder(const QString& name,
                                                        COleDispatchDriver& folders)
{
    std::lock_guard lock(m_lock);
    // Names are compared after mapping and with exact case, so "($Inbox)" in the path finds a
    // folder named "Inbox".
    const QString wanted = MapSpecialFolderName(name);
    try {
        COleDispatchDriver child;
        child = folders.CallObject(kFoldersFirst);
        while (!child.IsEmpty()) {
            if (child.GetText(kFolderName) == wanted) {
                // The matching folder becomes the current folder, and its sub-folders are returned
                // for the next step of the walk.
                m_Folder = child;
                COleDispatchDriver children;
                children = child.GetObject(kFolderFolders);
                return children;
            }
            child = folders.CallObject(kFoldersNext);
        }
    } catch (const CException&) {
    }
    // No match, or a failed read, empties the current folder, so the caller's walk ends without a
    // folder.
    m_Folder.ReleaseDispatch();
    return {};
}

COleDispatchDriver CZorlaOutlookHandler::AddChildFolder(const QString& name,
                                                        COleDispatchDriver& folders,
                                                        const QString& folderClass)
{
    std::lock_guard lock(m_lock);
    try {
        COleDispatchDriver added;
        // The new folder gets the mapped name and the given class; on success it becomes the
        // current folder.
        added = folders.CallObject(kFoldersAdd,
                                   {Text(MapSpecialFolderName(name)), Text(folderClass)});
        m_Folder = added;
        COleDispatchDriver children;
        children = added.GetObject(kFolderFolders);
        return children;
    } catch (const CException&) {
        // A refused creation ends the walk without a folder.
        m_Folder.ReleaseDispatch();
        return {};
    }
}

bool FolderExists(const QString& name, COleDispatchDriver& folders)
{
    // Uses the same mapping and exact comparison as GetChildFolder, so a name that exists here is
    // found again there.
    const QString wanted = MapSpecialFolderName(name);
    try {
        COleDispatchDriver child;
        child = folders.CallObject(kFoldersFirst);
        // Each scan starts from the first child; a failed read counts as not found, which makes
        // the walk create the folder.
        while (!child.IsEmpty()) {
            if (child.GetText(kFolderName) == wanted)
                return true;
            child = folders.CallObject(kFoldersNext);
        }
    } catch (const CException&) {
    }
    return false;
}

QString MapSpecialFolderName(const QString& name)
{
    static const std::pair<const char*, const char*> kSpecial[] = {
        {"($Inbox)", "Inbox"},
        {"($All)", "All"},
        {"($Sent)", "Sent"},
        {"($Trash)", "Trash"},
        {"My Contacts", "My Contacts"},
        {"($Alarms)", "Alarms"},
        {"($JunkMail)", "Junk Mails"},
        {"($Drafts)", "Drafts"},
        {"($Meetings)", "Calendar"},
        {"($ToDo)", "To Do"},
        {"($Journal)", "Journals"},
        {"($Follow-Up)", "Follow Up"},
    };
    QString value = name;
    // Every entry is checked without stopping; the first match sets the result, and no mapped
    // value matches a later key.
    for (const auto& [from, to] : kSpecial) {
        if (value == QLatin1String(from))
            value = QLatin1String(to);
    }
    return value;
}

int GetFolderIconIndex(const QString& name)
{
    const QString upper = name.toUpper();
    // Only an exact Calendar name gets image 1; "Calendar old" matches no prefix and falls to the
    // default 10.
    if (upper == QStringLiteral("CALENDAR"))
        return 1;
    static const std::pair<const char*, int> kPrefixes[] = {
        {"CONTACTS", 12},  {"DELETED ITEMS", 10}, {"DRAFTS", 2}, {"INBOX", 3},
        {"JOURNAL", 4},    {"JUNK E-MAIL", 10},   {"NOTES", 5},  {"OUTBOX", 6},
        {"SENT ITEMS", 7}, {"TASKS", 8},
    };
    for (const auto& [prefix, image] : kPrefixes) {
        // Matched on the upper-cased name as a prefix, so "Inbox2" gets image 3 and "Sent Items
        // (old)" image 7.
        if (upper.startsWith(QLatin1String(prefix)))
            return image;
    }
    return 10;
}

QString GetPathComponent(const QString& path, int k)
{
    const QChar separator = QLatin1Char('\\');
    qsizetype start = 0;
    // Skips k separators; if the path has fewer, the component does not exist and the result is
    // empty.
    for (int i = 0; i < k; ++i) {
        const qsizetype found = path.indexOf(separator, start);
        if (found < 0)
            return {};
        start = found + 1;
    }
    const qsizetype end = path.indexOf(separator, start);
    // Text after the last separator is not a component: for "A\B" with k equal to 1 the result is
    // empty.
    if (end < 0)
        return {};
    return path.mid(start, end - start);
}

int CountPathSeparators(const QString& path)
{
    // Counts every backslash, including a trailing one, which gives the number of components
    // OpenFolderPath walks.
    return static_cast<int>(path.count(QLatin1Char('\\')));
}

// ---------------------------------------------------------------------------------------------
// Items

namespace {

// The rows of a fill reach the list in batches: the first row at once (with the preview it
// shows), then a batch whenever kRowsPerBatch rows or kBatchMs have gathered. A list on the GUI
// thread then takes each batch in one hand-over instead of one blocking call per cell (#18).
// The time decides: each batch repaints the list's visible rows, and at 200 rows a batch a
// folder of 20,000 items kept the GUI thread painting for most of its listing.
constexpr std::size_t kRowsPerBatch = 5000;
constexpr qint64 kBatchMs = 100;

class RowBatcher {
public:
    // The clock starts with the batcher, and restarts at each flush, so the time limit runs from
    // the last hand-over.
    explicit RowBatcher(ListControl* list) : m_list(list) { m_clock.start(); }
    // Flushing in the destructor hands the gathered rows to the list even when the fill leaves by
    // an exception.
    ~RowBatcher() { Flush(); }
    RowBatcher(const RowBatcher&) = delete;
    RowBatcher& operator=(const RowBatcher&) = delete;

    void Add(ListRow row)
    {
        m_rows.push_back(std::move(row));
        // The first row flushes at once; later rows flush at 5000 gathered or 100 ms since the
        // last flush, checked only when a row is added, so rows gathered before a pause wait for
        // the next Add or the destructor.
        if (++m_added == 1 || m_rows.size() >= kRowsPerBatch || m_clock.elapsed() >= kBatchMs)
            Flush();
    }
    void Flush()
    {
        if (m_rows.empty())
            return;
        // The vector is swapped for an empty one, so the list takes the whole batch in one call
        // and the batcher starts its next batch empty.
        m_list->AppendRows(std::exchange(m_rows, {}));
        m_clock.restart();
    }

private:
    ListControl* m_list;
    std::vector<ListRow> m_rows;
    std::size_t m_added = 0;
    QElapsedTimer m_clock;
};

// One row of the item list (ItemListColumns), each read guarded by itself.
ListRow ReadItemRow(COleDispatchDriver& item, int rowImage)
{
    ListRow row;
    row.image = rowImage;
    // Every column starts empty, so a failed read leaves just its own cell blank.
    row.texts = QStringList(ItemListColumnCount);
    row.texts[ColSender] = GuardedRead([&] { return item.GetText(kItemSender); });
    row.texts[ColSubject] = GuardedRead([&] { return item.GetText(kItemSubject); });
    row.texts[ColTo] = GuardedRead([&] { return item.GetText(kItemTo); });
    row.texts[ColCC] = GuardedRead([&] { return item.GetText(kItemCc); });
    row.texts[ColBCC] = GuardedRead([&] { return item.GetText(kItemBcc); });
    row.texts[ColCreate] = GuardedRead([&] { return ReadDateText(item, kItemCreated); });
    row.texts[ColModification] = GuardedRead([&] { return ReadDateText(item, kItemModified); });
    row.texts[ColEntryID] = GuardedRead([&] { return item.GetText(kItemEntryId); });
    try {
        COleDispatchDriver attachments = item.GetObject(kItemAttachments);
        const int attachmentCount = attachments.GetInt(kAttachmentsCount);
        // The attachment column gets its image only for an opened item: image 11 with attachments,
        // -1 with none; a failed attachment read leaves the row without a cell image.
        if (!item.IsEmpty()) {
            row.imageColumn = ColAttachment;
            row.cellImage = attachmentCount != 0 ? kAttachmentImage : -1;
        }
    } catch (const CException&) {
    }
    return row;
}

}  // namespace

int CZorlaOutlookHandler::FillItemList(COleDispatchDriver& folder, ListControl* list,
                                       QString folderText)
{
    // The folder as the user knows it, for the message about items that cannot be read (#15).
    const QString folderPath = folderText.endsWith(QLatin1Char('\\')) ? folderText.chopped(1)
                                                                      : folderText;
    int unread = 0;
    try {
        // Whatever way the fill ends, the rows read so far reach the list.
        RowBatcher rows(list);
        COleDispatchDriver items;
        items = folder.GetObject(kFolderItems);
        int count = 0;
        count = items.GetInt(kItemsCount);
        // All backslashes are removed before the icon is chosen, so "Inbox\" gets the inbox image
        // for every row.
        folderText.remove(QLatin1Char('\\'));
        const int rowImage = GetFolderIconIndex(folderText);
        for (int position = 1; position <= count; ++position) {
            if (StopRequested(m_pRun)) {
                // The stop flag is cleared here, so a later fill is not stopped by the same
                // request.
                m_pRun->ClearLoadStop();
                break;
            }
            COleDispatchDriver item;
            try {
                item = items.CallObject(kItemsItem, {Int(position)});
            } catch (const CException&) {
                // An item that cannot be opened still gets a row, all empty.
                item.ReleaseDispatch();
                ++unread;
            }
            const QString messageClass = item.GetText(kItemClass);
            // Items whose message class contains "IPM.Schedule" get no row and do not count as
            // unread.
            if (messageClass.contains(QStringLiteral("IPM.Schedule")))
                continue;
            ListRow row = ReadItemRow(item, rowImage);
            const QString entryId = row.texts.value(ColEntryID);
            rows.Add(std::move(row));
            // Only the first position shows a preview, and only when that item was not skipped
            // above; a throw from the preview save ends the fill with 0 if it is a CException.
            if (position == 1) {
                const QString preview = SaveItemPreview(entryId);
                if (mailstore::PreviewTarget* pane = m_pPreview.load())
                    pane->Navigate(preview);
            }
        }
    } catch (const CException&) {
        // A failure reading the folder's item list or count returns 0, after the rows read so far
        // have reached the list.
        return 0;
    }
    if (unread > 0)
        platform::ShowMessage(m_options.showMessage, kMsgUnreadItems.arg(unread).arg(folderPath),
                              kWarning);
    // A folder with mixed children is shown partly checked, unless it is checked itself: listing
    // a folder never changes whether a run converts it (a partly checked folder gives no row,
    // so its own items were dropped).
    mailstore::FolderTreeOwner* owner = m_pOwnerTree.load();
    if (owner != nullptr && owner->Tree() != nullptr) {
        const HTREEITEM current = owner->CurrentItem();
        // For example a folder that is unchecked with one checked and one unchecked child becomes
        // partly checked; a checked folder keeps its state.
        if (current != TVI_NONE && owner->Tree()->GetCheckState(current) != kChecked
            && !owner->AllChildrenUnchecked(current) && !owner->AllChildrenChecked(current))
            owner->Tree()->SetCheckState(current, kPartial);
    }
    return 1;
}

QString MakeTempFileName()
{
    // #14: never the shared /tmp, where others could read the mail or plant symlinks.
    const QString folder = platform::PrivateTempFolder();
    // An empty folder or one longer than 256 characters gives no name, so callers never save
    // outside the private folder.
    if (folder.isEmpty() || folder.size() > 256) {
        std::printf("GetTempPath failed with error %d.\n", 3);
        return {};
    }
    // Like the system's unique names: "NEW" and four hex digits, the file made empty at once.
    const quint32 start = QRandomGenerator::global()->bounded(0x10000u);
    for (quint32 i = 0; i < 0x10000u; ++i) {
        const quint32 unique = (start + i) % 0x10000u;
        // Zero is never used: with start 0xFFFF, the second try wraps to 0 and is skipped.
        if (unique == 0)
            continue;
        const QString name =
            QStringLiteral("%1/NEW%2.tmp").arg(folder, QString::number(unique, 16).toUpper());
        if (platform::CreatePrivateFile(name))
            return name;
        // A creation that failed while nothing exists at the name cannot succeed with another name
        // either, so the search ends.
        if (!QFileInfo(name).isSymLink() && !QFileInfo::exists(name))
            break;
    }
    std::printf("GetTempFileName failed with error %d.\n", 80);
    return {};
}

// Removes a preview file and the empty file whose unique name it carries ("NEW….tmp"), which
// would otherwise pile up in the temporary folder until no unique name is left.
void CZorlaOutlookHandler::RemovePreviewFile(const QString& path)
{
    if (path.isEmpty())
        return;
    QFile::remove(path);
    // A name "NEW1A2B.tmp.mht" also removes "NEW1A2B.tmp", the empty file reserved by
    // MakeTempFileName.
    if (path.endsWith(QStringLiteral(".mht")))
        QFile::remove(path.chopped(4));
}

QString CZorlaOutlookHandler::SaveItemPreview(const QString& entryId)
{
    std::lock_guard lock(m_lock);
    // The preview of the previous item is removed first, so only one preview file exists at a
    // time.
    RemovePreviewFile(m_strPreviewFile);
    const QString tempName = MakeTempFileName();
    COleDispatchDriver item;
    try {
        // A failing lookup removes the reserved temporary file and rethrows to the caller.
        item = m_Store.CallObject(kStoreLookup, {Text(entryId), Int(kLookupFlags)});
    } catch (...) {
        if (!tempName.isEmpty())
            RemovePreviewFile(tempName + QStringLiteral(".mht"));
        throw;
    }
    const QString messageClass = item.GetText(kItemClass);
    Q_UNUSED(messageClass);
    // Without a temporary name there is nowhere safe to save: never the current folder.
    if (tempName.isEmpty())
        return {};
    const QString path = tempName + QStringLiteral(".mht");
    // Taken here, so that no link or other file can be waiting under the name.
    if (!platform::CreatePrivateFile(path)) {
        // Only the reserved .tmp file exists at this point, so only it is removed.
        QFile::remove(tempName);
        return {};
    }
    try {
        COleDispatchDriver again;
        // The item is looked up again for the save; the first lookup only decides whether the
        // temporary name is kept.
        again = m_Store.CallObject(kStoreLookup, {Text(entryId), Int(kLookupFlags)});
        again.Call(kItemSaveAs, {Text(path), Int(kSaveAsMht)});
    } catch (const CException&) {
        RemovePreviewFile(path);
        return {};
    }
    // The save may have put a new file under the name, with the rights of any new file.
    if (!platform::MakeFilePrivate(path)) {
        RemovePreviewFile(path);
        return {};
    }
    // Remembered so that the next preview removes this one, and readable through GetPreviewFile.
    m_strPreviewFile = path;
    return path;
}

int CZorlaOutlookHandler::AddItemToConversionList(ListControl* list, const QString& entryId)
{
    COleDispatchDriver item = LookUpEntryId(Store(), kStoreLookup, entryId);
    if (item.IsEmpty()) {
        platform::ShowMessage(m_options.showMessage, QStringLiteral("mail item not found."),
                              kInformation);
        return 0;
    }
    // The whole row in one hand-over at the end of the list, without waiting for the list's
    // thread: ten calls each waiting for it made a selection of 20,000 items take minutes to
    // list before the first one converted.
    ListRow row;
    // Sized to the status column, the last one filled, so every column index below is in range.
    row.texts = QStringList(MailStatus + 1);
    row.texts[MailFolderName] = m_pRun != nullptr ? m_pRun->CurrentFolder() : QString();
    row.texts[MailSender] = item.GetText(kItemSender);
    row.texts[MailSubject] = item.GetText(kItemSubject);
    row.texts[MailTo] = item.GetText(kItemTo);
    row.texts[MailCC] = item.GetText(kItemCc);
    row.texts[MailBCC] = item.GetText(kItemBcc);
    row.texts[MailCreate] = ReadDateText(item, kItemCreated);
    row.texts[MailEntryID] = item.GetText(kItemEntryId);
    row.texts[MailStatus] = QStringLiteral("Pending.");
    // A failing read above throws to the caller, and then no row is added.
    list->AppendRows({std::move(row)});
    return 1;
}

QString CZorlaOutlookHandler::GetItemFileTitle(const QString& entryId)
{
    std::lock_guard lock(m_lock);
    COleDispatchDriver found;
    try {
        found = m_Store.CallObject(kStoreLookup, {Text(entryId), Int(kLookupFlags)});
    } catch (const CException&) {
        platform::ShowMessage(m_options.showMessage, QStringLiteral("mail item not found."),
                              kInformation);
        // Never name the output after the item of an earlier call.
        m_Item.ReleaseDispatch();
        return {};
    }
    m_Item = found;
    if (m_Item.IsEmpty())
        return {};
    QString title = m_Item.GetText(kItemSubject);
    // Characters not allowed in file names become underscores: "Re: a/b?" becomes "Re_ a_b_".
    for (const char c : {':', '\\', '/', '*', '?', '"', '<', '>', '|'})
        title.replace(QLatin1Char(c), QLatin1Char('_'));
    // An empty subject gives "No Subject", so the title is only empty when the lookup failed or
    // found nothing.
    if (title.isEmpty())
        title = QStringLiteral("No Subject");
    return title;
}
