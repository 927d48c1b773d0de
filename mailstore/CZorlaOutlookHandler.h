#pragma once
// The mail-store handler: the program's one gateway to the mail library. It holds the mail
// session and the open store while a source is open.
//
// Usage (the folder tree view owns one, `CTreeviewfolders::m_Handler`, made on the main window's
// run state):
//   handler.SetOwnerTree(this);             // a mailstore::FolderTreeOwner
//   handler.SetPreview(previewPane);        // a mailstore::PreviewTarget
//   handler.CloseSession();                 // before every opening
//   handler.OpenPstFile(path)  or  handler.LogonMailbox();          // GUI thread
//   handler.FillFolderTree(tree, rootItem);                         // loader thread
//   COleDispatchDriver folder;
//   handler.SelectFolderByPath(folderPath + "\\", folder);          // loader thread
//   handler.FillItemList(folder, itemList, folderPath + "\\");      // loader thread
//   handler.SaveItemPreview(entryId);        // a click in the item list (GUI thread)
//   handler.CheckOutlookReady();             // before a conversion (GUI thread)
//
// A conversion run talks to the handler directly: as its mail side (mailstore::RunMailSide:
// titles, attachments, the run handed over) and, through the printer engine's PrintPdfAuto, as
// the engine's hand-off of each row (pdfprinter::JobHandoff: PrintItem, ConvertFolderItems).
//
// Threads: OpenPstFile, LogonMailbox (it may show the "Choose Profile..." dialog),
// CloseSession and CheckOutlookReady run on the GUI thread; the walks, the listing and the
// lookups may run on loader or conversion threads. The library objects serialise their own
// calls; the handler guards what those threads share (the store and its collection, the current
// folder and item, the preview file, the client's version, the texts a print or an attachment
// save leaves, the printer handed in) with its own lock, which is never held while a
// tree, list or preview control is called. The owner tree and the preview pane are atomic; the
// session, the profile names and the profiles are the GUI thread's alone.
// Messages go to the handler handed in (HandlerOptions::showMessage); the tree, the lists and the
// preview are written only through TreeControl, ListControl and PreviewTarget.
#include "mailstore/HandlerOptions.h"
#include "mailstore/ListControl.h"
#include "mailstore/RunMailSide.h"
#include "mailstore/TreeControl.h"
#include "pdfprinter/ItemJobs.h"
#include "pdfprinter/JobHandoff.h"
#include "platform/dispatch/COleDispatchDriver.h"
#include "platform/mailapi/MailLibraryOptions.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace platform::mailapi {
class MailLibrary;
}

namespace mailstore {
class ConvertedFileSink;
class FolderTreeOwner;
class PreviewTarget;
class RichTextPrinter;
class StoreRunState;
}  // namespace mailstore

class CZorlaOutlookHandler : public mailstore::RunMailSide, public pdfprinter::JobHandoff {
public:
    // `run`: the program's run state, which outlives the handler (stop requests, logon choice,
    // current folder, folder-conversion results); none: nothing is stopped or recorded.
    // `options`: what replaces the profile chooser, the output wait's sleep, the rich-text
    // printer and the seams of the handler's own mail library (by default, none of them is
    // replaced).
    explicit CZorlaOutlookHandler(mailstore::StoreRunState* run = nullptr,
                                  mailstore::HandlerOptions options = {});
    virtual ~CZorlaOutlookHandler();
    CZorlaOutlookHandler(const CZorlaOutlookHandler&) = delete;
    CZorlaOutlookHandler& operator=(const CZorlaOutlookHandler&) = delete;

    // Session and mailbox logon.
    void CloseSession();
    BOOL LogonMailbox();
    int ListProfileNames(QStringList& names);
    // 1 ready, 0 not ready (a message was shown where there is one to show). A failed read of
    // the mail client's version raises COleDispatchException / COleException to the caller.
    int CheckOutlookReady();

    // PST opening through a temporary profile. TRUE when the store is open in m_Store.
    BOOL OpenPstFile(const QString& path, quintptr parentWindow = 0);
    int LogonProfileWithPst(quintptr parentWindow, const QString& profile, const QString& path);

    // Folder walk. FillFolderTree: 1 done or stopped, 0 after a failure at the root. Every tree
    // item keeps its folder's EntryID as its item data (the root item the root folder's). A
    // folder that cannot be read is passed over and the walk goes on with the next one; the
    // folders concerned are named in one message at the end (#15).
    int FillFolderTree(TreeControl* tree, HTREEITEM root);
    int AddFolderBranch(COleDispatchDriver& folder, const QString& path, TreeControl* tree,
                        HTREEITEM item);
    // `pathWithSlash` is a FolderPath with one "\" appended. 1 after the walk (the driver holds
    // the folder reached, or none); 0 after a failure at the root.
    int SelectFolderByPath(const QString& pathWithSlash, COleDispatchDriver& folder);
    // The folder with that EntryID (a tree item's or a folder row's data) made the current
    // folder and handed over. Folder names need not be unique, EntryIDs are, so this is how a
    // folder the user picked is found again (#15). 1 with the folder; 0 when the store has no
    // such folder (driver empty, nothing shown).
    int SelectFolderByEntryId(const QString& entryId, COleDispatchDriver& folder);
    COleDispatchDriver OpenFolderPath(const QString& pathWithSlash, COleDispatchDriver rootFolders);
    COleDispatchDriver GetChildFolder(const QString& name, COleDispatchDriver& folders);
    COleDispatchDriver AddChildFolder(const QString& name, COleDispatchDriver& folders,
                                      const QString& folderClass);

    // Items. FillItemList: 1 walked to the end or stopped, 0 when a dispatch failure ended it.
    int FillItemList(COleDispatchDriver& folder, ListControl* list, QString folderText);
    // Path of the saved MHT file, empty when the save failed. A failed lookup of the item
    // raises to the caller.
    QString SaveItemPreview(const QString& entryId);
    // Removes a saved preview and the empty file that reserved its name.
    static void RemovePreviewFile(const QString& path);
    // 1 row added, 0 item not found ("mail item not found." shown).
    int AddItemToConversionList(ListControl* list, const QString& entryId);
    QString GetItemFileTitle(const QString& entryId) override;

    // Item printing and the output wait (conversion worker thread). PrintItem: 1 the output file
    // of `job` (its g_strGsOutputFile) is complete, 0 the item was not found (after the message)
    // or its job failed, -1 the run's stop request was seen. PrintItemViaRichText: 1 the body was
    // handed to the printer on the paper of `job` (also when that print failed), 0 not found.
    // BuildItemHeaderText: the header block of the item m_strPrintEntryId, empty when it is not
    // found (after the message).
    int PrintItem(const QString& entryId, quintptr parentWindow,
                  const pdfprinter::PrintJob& job) override;
    int PrintItemViaRichText(const QString& entryId, const pdfprinter::PrintJob& job);
    QString BuildItemHeaderText();

    // PrintItem in two halves, so that the next items are printed while earlier ones convert:
    // StartPrintItem sets up a job of `jobs` for the item and prints it; FinishPrintItem waits
    // for that job's output and gives PrintItem's result. The output file is the job's.
    // StartPrintItem may run on several threads at once, FinishPrintItem on another one.
    struct PendingPrint {
        QString entryId;
        pdfprinter::JobFiles job;
        int result = 0;          // 1 while the output is awaited; else the result, known already
        quint64 failedJobs = 0;  // the spooler's count of the printing thread's failed jobs before
        quint32 jobsBefore = 0;  // the number of the printer's last job before
    };
    PendingPrint StartPrintItem(const QString& entryId, quintptr parentWindow,
                                pdfprinter::ItemJobs& jobs);
    int FinishPrintItem(PendingPrint& print, pdfprinter::ItemJobs& jobs);
    // Lets go of an item whose print has started, finished or not: once its jobs have ended
    // (waited for at most 30 s), its job's files go.
    void EndPrintItem(PendingPrint& print, pdfprinter::ItemJobs& jobs);

    // Folder conversion (the conversion run's worker thread; the rows are made on the list-fill
    // thread). AddCheckedFoldersToConversionList: one "Pending." row per checked folder below
    // `parent`, depth first; always 1. ConvertFolderItems: prints and saves every item of the
    // folder in row `nRow` of the run's folder list; 1 every item handled, -1 stopped, 0 the
    // folder is not in the store (nothing converted). SaveItemAttachments: saves the item's
    // attachments into the run's attachment folder, and those of its attached items (16 levels
    // down) into folders beside their ".mht" files; 1 handled, 0 item not found ("mail item not
    // found." shown) or no attachments, -1 stopped, -2 (kAttachmentsNotSaved) an attachment
    // could not be saved, not even as "Unknown": what the call had saved is removed again and
    // m_strAttachmentError says why.
    // ConvertFolderItems(nRow, job) prints one item at a time through the row's job; with `jobs`
    // each item gets a job of its own and up to jobs.Capacity() items are printed ahead of the one
    // being saved. Either way the items are saved, counted and shown in their order.
    int AddCheckedFoldersToConversionList(ListControl* list, HTREEITEM parent, TreeControl* tree);
    int ConvertFolderItems(int nRow, const pdfprinter::PrintJob& job);
    int ConvertFolderItems(int nRow, pdfprinter::ItemJobs& jobs) override;
    int SaveItemAttachments(const QString& entryId) override;

    // The open store, shared safely with other threads.
    COleDispatchDriver Store() const;

    // The conversion run that names and saves what a folder conversion prints, for the length of
    // the run (the run sets it as it starts and clears it at its end); none outside a run.
    void SetConvertedFileSink(mailstore::ConvertedFileSink* run) override;
    // The printer of the rich-text route, handed in when the main window is assembled; none: the
    // rich-text route prints nothing (the options' printRichText, when given, goes first).
    void SetRichTextPrinter(std::shared_ptr<mailstore::RichTextPrinter> printer);

    // The folder tree view that holds the handler (set once, by that view) and the preview pane
    // (the main window's preview view); none: no tree is marked, nothing is previewed.
    void SetOwnerTree(mailstore::FolderTreeOwner* owner) { m_pOwnerTree = owner; }
    void SetPreview(mailstore::PreviewTarget* preview) { m_pPreview = preview; }
    // A copy of the path of the last preview file; empty before the first preview.
    QString GetPreviewFile() const;
    // Why SaveItemAttachments last failed to save an attachment: the library's description
    // (the system's reason, "No space left on device"); empty after a call that saved all.
    QString AttachmentError() const override;
    // The mail client's version text read by the last CheckOutlookReady; PrintItem takes the
    // rich-text route when it holds "14.0".
    QString OutlookVersion() const;
    // The profile of the last logon through the chooser, logged on to again when the run state
    // asks to reuse it; SetProfile puts one as such a logon would.
    QString Profile() const { return m_strProfile; }
    void SetProfile(const QString& profile) { m_strProfile = profile; }
    // The temporary profile of the last PST opening (deleted again by then).
    QString TempProfile() const { return m_strTempProfile; }
    // True while the handler holds a mail session or its store collection.
    bool HoldsSession() const;
    // The current folder of the last path walk or EntryID lookup; none after a walk that failed.
    COleDispatchDriver CurrentFolder() const;
    // Works on a store opened elsewhere (tests, the benchmark), as if it had been opened here.
    void SetStore(COleDispatchDriver store);
    // The item of the rich-text route, whose header BuildItemHeaderText gives (set by
    // PrintItemViaRichText), and the body file that route wrote last (bRtf 1: the RTF file).
    QString PrintEntryId() const;
    QString BodyFile(int bRtf) const;

private:
    // The wait for the item's job in the printer's queue: 1 it has ended, 0 it failed (its
    // reason kept), -1 the run was stopped.
    int WaitForPrintJob(const PendingPrint& print);
    // Sets up the next job of `jobs`; its print carries the job's files itself.
    bool PrepareJob(pdfprinter::ItemJobs& jobs, pdfprinter::JobFiles* job);
    // The rich-edit print of the item to `job`, selected on the printer for it.
    int PrintItemViaRichText(const QString& entryId, pdfprinter::ItemJobs& jobs,
                             const pdfprinter::JobFiles& job);
    void Pause(int ms);
    // One folder of a tree fill: its tree item (with its EntryID), then its branch.
    void AddFolderItem(COleDispatchDriver& child, const QString& parentPath, TreeControl* tree,
                       HTREEITEM parentItem);
    // Shows the one message that names the folders the tree fill could not read whole, if any.
    void ReportUnreadFolders(TreeControl* tree, HTREEITEM root);
    void SetAttachmentError(const QString& error);
    void SetOutlookVersion(const QString& version);
    void SetPrintEntryId(const QString& entryId);
    // A copy of a member taken under m_lock, to be used without it.
    template <class T>
    T Copy(const T& member) const
    {
        std::lock_guard lock(m_lock);
        return member;
    }

    // G: the GUI thread's alone. L: read and written under m_lock. A: atomic.
    mutable std::recursive_mutex m_lock;
    // The mail library the handler creates its objects from; no other handler shares it.
    const std::unique_ptr<const platform::mailapi::MailLibrary> m_library;
    std::atomic<mailstore::FolderTreeOwner*> m_pOwnerTree{nullptr};  // A
    COleDispatchDriver m_Session;                                    // G
    COleDispatchDriver m_ProfileNames;                               // G
    COleDispatchDriver m_Stores;                                     // L
    COleDispatchDriver m_Store;                                      // L
    COleDispatchDriver m_Item;                                       // L
    COleDispatchDriver m_Folder;                                     // L
    QString m_strPrintEntryId;                                       // L
    QString m_strTempProfile;                                        // G
    QString m_strProfile;                                            // G
    QString m_strPreviewFile;                                        // L
    QString m_strRtfFile;                                            // L
    QString m_strTxtFile;                                            // L
    QString m_strOutlookVersion;                                     // L
    QString m_strAttachmentError;                                    // L
    std::atomic<mailstore::PreviewTarget*> m_pPreview{nullptr};      // A
    const mailstore::HandlerOptions m_options;                       // fixed at construction
    std::shared_ptr<mailstore::RichTextPrinter> m_pRichTextPrinter;  // L
    // The folders the running tree fill could not read whole (only the tree fill writes it).
    QStringList m_unreadFolders;
    mailstore::StoreRunState* const m_pRun;
    std::atomic<mailstore::ConvertedFileSink*> m_pConvertedFiles{nullptr};
    // Held while a job is set up, and from a job's selection on the printer to the end of a
    // rich-edit print to it: that print goes by the job selected last.
    std::mutex m_printLock;
};

// Free helpers of the folder walk.
int GetFolderIconIndex(const QString& name);
QString GetPathComponent(const QString& path, int k);
int CountPathSeparators(const QString& path);
bool FolderExists(const QString& name, COleDispatchDriver& folders);
QString MapSpecialFolderName(const QString& name);
// A new unique empty file "NEW....tmp" in the private temporary folder (mode 0600, never
// through a symlink); empty text on failure.
QString MakeTempFileName();
