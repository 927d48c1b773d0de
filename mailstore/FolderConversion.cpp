// Folder conversion: the rows of the checked folders, the conversion of one folder's items, and
// saving an item's attachments beside its PDF.
#include "mailstore/CZorlaOutlookHandler.h"

#include "mailstore/AttachmentNaming.h"
#include "mailstore/ConvertedFileSink.h"
#include "mailstore/FolderTreeOwner.h"
#include "mailstore/InOrderFinisher.h"
#include "mailstore/ItemStarters.h"
#include "mailstore/ListColumns.h"
#include "mailstore/ListControl.h"
#include "mailstore/StoreRunState.h"
#include "platform/dispatch/COleDispatchException.h"
#include "platform/mailapi/DispatchIds.h"
#include "platform/mailapi/ItemPrint.h"
#include "platform/mailapi/MailLibrary.h"
#include "platform/system/FileWrites.h"
#include "platform/system/MessageBox.h"
#include "mailstore/PathHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <exception>
#include <future>
#include <memory>

Q_LOGGING_CATEGORY(lcFolderConversion, "pagevane.mailstore.folders")

using namespace platform::mailapi::dispid;

namespace {

// The attachments of attached items are saved this many levels of attached items down and no
// further: mail nests a few levels at most, a damaged or hostile store without end.
constexpr int kMaxAttachedItemDepth = 16;

constexpr int kChecked = 3;  // CheckState

const QString kPending = QStringLiteral("Pending.");
const QString kNoItems = QStringLiteral("100%");
const QString kScheduleClass = QStringLiteral("IPM.Schedule");
const QString kNotFound = QStringLiteral("mail item not found.");
const QString kUnreadItem = QStringLiteral("(item %1 could not be read)");

bool StopRequested(const mailstore::StoreRunState* run)
{
    return run != nullptr && run->ConversionStopRequested();
}

// The path text of a tree item: the labels from the first level below the tree's top item down
// to the item, joined by "\".
QString FolderPathOf(TreeControl* tree, HTREEITEM item)
{
    QString path = tree->GetItemText(item);
    for (HTREEITEM parent = tree->GetParentItem(item);
         parent != TVI_NONE && tree->GetParentItem(parent) != TVI_NONE;
         parent = tree->GetParentItem(parent))
        path = tree->GetItemText(parent) + QLatin1Char('\\') + path;
    return path;
}

// The child of `folders` named `name` (after the special-name mapping), or none.
COleDispatchDriver FindChildFolder(COleDispatchDriver& folders, const QString& name)
{
    const QString wanted = MapSpecialFolderName(name);
    COleDispatchDriver child = folders.CallObject(kFoldersFirst);
    while (!child.IsEmpty()) {
        if (child.GetText(kFolderName) == wanted)
            return child;
        child = folders.CallObject(kFoldersNext);
    }
    return {};
}

// True when every component of `pathWithSlash` names an existing folder of the store. The folder
// walk creates a component it does not find; a conversion must not take such a new, empty folder
// for the one the user checked.
bool FolderPathExists(COleDispatchDriver store, const QString& pathWithSlash)
{
    COleDispatchDriver root = store.GetObject(kStoreRoot);
    COleDispatchDriver folders = root.GetObject(kFolderFolders);
    const int count = CountPathSeparators(pathWithSlash);
    for (int k = 0; k < count; ++k) {
        if (folders.IsEmpty())
            return false;
        COleDispatchDriver child = FindChildFolder(folders, GetPathComponent(pathWithSlash, k));
        if (child.IsEmpty())
            return false;
        folders = child.GetObject(kFolderFolders);
    }
    return count > 0;
}

using mailstore::ConvertedFileSink;

// The run's folder list, or none outside a folder run.
ListControl* FolderList(const ConvertedFileSink* run)
{
    return run != nullptr ? run->FolderList() : nullptr;
}

void SetCell(const ConvertedFileSink* run, int row, int column, const QString& text)
{
    if (ListControl* list = FolderList(run))
        list->SetItemText(row, column, text);
}

QString RowPath(const ConvertedFileSink* run, int row)
{
    if (ListControl* list = FolderList(run))
        return list->GetItemText(row, FolderName);
    return run != nullptr ? run->RunKey(row) : QString();
}

// A "Pending." row for the folder of tree item `item`: its path to show, and the EntryID by which
// the conversion finds it (#15: folders named alike share a path).
void AddFolderRow(ListControl* list, TreeControl* tree, HTREEITEM item)
{
    const int row = list->InsertItem(list->GetItemCount(), FolderPathOf(tree, item));
    list->SetItemText(row, FolderStatus, kPending);
    list->SetRowKey(row, tree->GetItemKey(item));
}

// The folder of row `row`: by the EntryID the row keeps, or, for a row without one, by its path.
// None when the store has no such folder; a folder the path walk would have to create is not
// the one the user checked.
COleDispatchDriver RowFolder(CZorlaOutlookHandler& handler,
                             const platform::dispatch::DispatchFactory& objects,
                             const ConvertedFileSink* run, int row, const QString& pathWithSlash)
{
    COleDispatchDriver folder;
    folder.CreateDispatch(objects, QStringLiteral("Redemption.RDOFolder"));
    ListControl* list = FolderList(run);
    const QString entryId = list != nullptr ? list->GetRowKey(row) : QString();
    if (!entryId.isEmpty()) {
        if (handler.SelectFolderByEntryId(entryId, folder) == 0)
            folder.ReleaseDispatch();
        return folder;
    }
    if (!FolderPathExists(handler.Store(), pathWithSlash))
        return {};
    handler.SelectFolderByPath(pathWithSlash, folder);
    return folder;
}

// Hands the printed item to the run, which names and copies the PDF and saves the attachments.
// 0 saved, anything else not.
int SaveToRun(ConvertedFileSink* run, const QString& outputFile, const QString& entryId)
{
    if (run == nullptr)
        return -1;
    return run->SaveConvertedFile(outputFile, QString(), entryId);
}

bool Exists(const QString& path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// Creates the attachment folder, or when that fails the first free "Unknown", "Unknown(1)", ...
// beside it. Returns the folder the files go into; `error` gets the errno of making it when not
// even that could be made (else 0), so that the item's failure names mkdir's reason and not that
// of the files that cannot go into a missing folder.
QString CreateAttachmentFolder(const QString& folder, int* error)
{
    *error = platform::CreateFolder(folder);
    if (*error == 0)
        return folder;
    const QString parent = folder.left(folder.lastIndexOf(QLatin1Char('/')) + 1);
    QString unknown = parent + mailstore::kUnknownName;
    for (int n = 1; Exists(unknown); ++n)
        unknown = parent + mailstore::kUnknownName + QStringLiteral("(%1)").arg(n);
    *error = platform::CreateFolder(unknown);
    return unknown;
}

// Removes the folder when it is empty.
void RemoveIfEmpty(const QString& folder)
{
    QDir().rmdir(folder);
}

void SaveAttachment(COleDispatchDriver& attachment, const QString& target)
{
    attachment.Call(kAttachmentSave, {Variant::FromText(target)});
}

// Saves the attachment under `target`, or when that fails as the first free "Unknown",
// "Unknown(1)", ... in `directory`. The path saved; empty when neither save worked, with the
// library's reason in `failure`. A failure of the second save other than one the library reports
// passes out.
QString SaveAttachmentOrUnknown(COleDispatchDriver& attachment, const QString& target,
                                const QString& directory, QString* failure)
{
    try {
        SaveAttachment(attachment, target);
        return target;
    } catch (const std::exception&) {
        // Saved as "Unknown" instead; a taken "Unknown" is kept and the next number used.
    }
    QString unknown = directory + mailstore::kUnknownName;
    for (int n = 1; Exists(unknown); ++n)
        unknown = directory + mailstore::NumberedName(mailstore::kUnknownName, n);
    try {
        SaveAttachment(attachment, unknown);
        return unknown;
    } catch (const COleDispatchException& error) {
        *failure = error.m_strDescription;
    }
    return {};
}

// Saves the attachments of one item, and those of every item attached to it, down to
// kMaxAttachedItemDepth: an attached item's attachments go into a folder beside its ".mht" file,
// named like it without ".mht" (made and numbered like an item's attachment folder). Remembers
// what it wrote, so that an item that fails leaves nothing behind.
class AttachmentSaver {
public:
    AttachmentSaver(const mailstore::StoreRunState* run, QString entryId)
        : m_run(run),
          m_entryId(std::move(entryId))
    {
    }

    // Saves `attachment` and the ones after it in `attachments` into `directory` (ending with
    // "/"); `depth`: the attached items the attachments lie inside. 1 saved, -1 stopped,
    // kAttachmentsNotSaved (Failure() says why).
    int SaveList(COleDispatchDriver& attachments, COleDispatchDriver attachment,
                 const QString& directory, int depth)
    {
        while (!attachment.IsEmpty()) {
            if (StopRequested(m_run))
                return -1;
            QString written;
            if (const int result = SaveOne(attachment, directory, &written); result != 1)
                return result;
            if (const int result = SaveAttachedItem(attachment, written, depth); result != 1)
                return result;
            attachment = attachments.CallObject(kAttachmentsNext);
        }
        return 1;
    }

    // Takes back what was saved: the files, then the folders made for attached items.
    void RemoveSaved()
    {
        for (const QString& file : std::as_const(m_files))
            QFile::remove(file);
        for (auto folder = m_folders.crbegin(); folder != m_folders.crend(); ++folder)
            RemoveIfEmpty(*folder);
    }

    QString Failure() const { return m_failure; }

private:
    // Saves one attachment under its name (numbered while taken) into `directory`; `written`
    // gets the path. 1 saved, -1 stopped, kAttachmentsNotSaved.
    int SaveOne(COleDispatchDriver& attachment, const QString& directory, QString* written)
    {
        const QString name = mailstore::AttachmentFileName(attachment.GetText(kAttachmentFileName));
        QString target = directory + name;
        for (int n = 1; Exists(target); ++n) {
            if (StopRequested(m_run))
                return -1;
            target = directory + mailstore::NumberedName(name, n);
        }
        *written = SaveAttachmentOrUnknown(attachment, target, directory, &m_failure);
        if (written->isEmpty()) {
            // Not even "Unknown" could be written (a full or read-only disk): the item fails,
            // and leaves no part of its attachments that a second run would trip over (#15).
            qCWarning(lcFolderConversion) << "an attachment of" << m_entryId << "cannot be saved as"
                                          << target << "nor as Unknown:" << m_failure;
            return mailstore::kAttachmentsNotSaved;
        }
        m_files << *written;
        return 1;
    }

    // Saves the attachments of the item that `attachment` holds, saved as `written`.
    int SaveAttachedItem(COleDispatchDriver& attachment, const QString& written, int depth)
    {
        COleDispatchDriver item = attachment.GetObject(kAttachmentItem);
        if (item.IsEmpty())
            return 1;
        COleDispatchDriver attachments = item.GetObject(kItemAttachments);
        COleDispatchDriver first;
        if (!attachments.IsEmpty())
            first = attachments.CallObject(kAttachmentsFirst);
        if (first.IsEmpty())
            return 1;
        if (depth >= kMaxAttachedItemDepth) {
            qCWarning(lcFolderConversion)
                << "the attached items of" << m_entryId << "nest deeper than"
                << kMaxAttachedItemDepth << "levels; the attachments of" << written
                << "are not saved";
            return 1;
        }
        int error = 0;
        const QString folder = CreateAttachmentFolder(
            mailstore::FolderAsCreated(mailstore::AttachedItemFolder(written)), &error);
        if (error != 0) {
            m_failure = ErrorText(error);
            qCWarning(lcFolderConversion)
                << "no folder for the attachments of" << written << ":" << m_failure;
            return mailstore::kAttachmentsNotSaved;
        }
        m_folders << folder;
        return SaveList(attachments, first, folder + QLatin1Char('/'), depth + 1);
    }

    const mailstore::StoreRunState* m_run;
    QString m_entryId;
    QStringList m_files;
    QStringList m_folders;  // in the order made: a folder before the ones inside it
    QString m_failure;
};

}  // namespace

int CZorlaOutlookHandler::AddCheckedFoldersToConversionList(ListControl* list, HTREEITEM parent,
                                                            TreeControl* tree)
{
    if (m_pRun != nullptr)
        m_pRun->ClearRunResults();
    if (mailstore::FolderTreeOwner* owner = m_pOwnerTree.load();
        tree == nullptr && owner != nullptr)
        tree = owner->Tree();
    if (tree == nullptr || list == nullptr)
        return 1;
    // The root item stands for the store's top folder, which may hold items of its own (#15): a
    // checked root is a row like any folder.
    if (tree->GetParentItem(parent) == TVI_NONE && tree->GetCheckState(parent) == kChecked)
        AddFolderRow(list, tree, parent);
    for (HTREEITEM child = tree->GetChildItem(parent); child != TVI_NONE;
         child = tree->GetNextSiblingItem(child)) {
        if (tree->GetCheckState(child) == kChecked)
            AddFolderRow(list, tree, child);
        AddCheckedFoldersToConversionList(list, child, tree);
    }
    return 1;
}

int CZorlaOutlookHandler::ConvertFolderItems(int nRow, const pdfprinter::PrintJob& job)
{
    const std::unique_ptr<pdfprinter::ItemJobs> jobs = pdfprinter::ItemJobs::RowJob(job);
    return ConvertFolderItems(nRow, *jobs);
}

int CZorlaOutlookHandler::ConvertFolderItems(int nRow, pdfprinter::ItemJobs& jobs)
{
    ConvertedFileSink* run = m_pConvertedFiles;
    const QString path = RowPath(run, nRow) + QLatin1Char('\\');
    COleDispatchDriver items;
    int count = 0;
    try {
        // A folder that is no longer in the store is a failed row, never an empty one.
        COleDispatchDriver folder = RowFolder(*this, m_library->Factory(), run, nRow, path);
        if (folder.IsEmpty()) {
            qCWarning(lcFolderConversion) << "the folder" << path << "is not in the store";
            return 0;
        }
        items = folder.GetObject(kFolderItems);
        count = items.GetInt(kItemsCount);
    } catch (const CException& failure) {
        qCWarning(lcFolderConversion)
            << "the folder" << path << "cannot be read:" << failure.what();
        return 0;
    }
    if (count == 0)
        SetCell(run, nRow, FolderProgress, kNoItems);
    if (count <= 0)
        return 1;

    // The items are read on this thread and printed ahead, up to the jobs' capacity, while
    // earlier ones convert: several at once, each on a thread of the starters (their pages are
    // laid out side by side). A thread of their own finishes each in its turn, once its print
    // has started (its output awaited, saved, counted, shown), so that the row, the names and
    // the counts are those of one item at a time. A stop ends the run at the item in turn; the
    // ones printed ahead are let go.
    struct InFlight {
        int k = 0;
        QString subject;
        bool shown = false;    // its subject was read, and is shown while it is finished
        bool started = false;  // its print was started
        QString reason;        // written by the starter, read after `printed`
        PendingPrint print;    // likewise
        std::promise<void> startEnded;
        std::shared_future<void> printed = startEnded.get_future().share();
    };
    // One item's failure fails that item, not the folder.
    const auto fail = [&path](InFlight& item, const std::exception& failure) {
        qCWarning(lcFolderConversion)
            << "item" << item.k << "of" << path << "failed:" << failure.what();
        item.reason = QString::fromUtf8(failure.what());
    };
    const auto finish = [this, run, nRow, count, &path, &jobs, &fail](InFlight& item) {
        item.printed.wait();
        bool converted = false;
        if (item.shown)
            SetCell(run, nRow, FolderSubject, item.subject);
        if (item.started) {
            try {
                converted = FinishPrintItem(item.print, jobs) == 1
                            && SaveToRun(run, item.print.job.outputFile, item.print.entryId) == 0;
            } catch (const std::exception& failure) {
                fail(item, failure);
            }
            EndPrintItem(item.print, jobs);
        }
        if (m_pRun != nullptr) {
            if (converted)
                m_pRun->AddConverted(item.print.entryId);
            else
                m_pRun->AddFailed(item.print.entryId, path, item.subject, item.reason);
        }
        SetCell(run, nRow, FolderProgress,
                QString::number(100 * item.k / count) + QStringLiteral(" %"));
        return !StopRequested(m_pRun);
    };
    const auto start = [this, &jobs, &fail](InFlight& item) {
        try {
            item.print = StartPrintItem(item.print.entryId, 0, jobs);
        } catch (const std::exception& failure) {
            fail(item, failure);
        }
        item.startEnded.set_value();
    };
    mailstore::ItemStarters starters(std::min(platform::mailapi::ItemLayouts(), jobs.Capacity()));
    mailstore::InOrderFinisher finisher(static_cast<std::size_t>(std::max(1, jobs.Capacity())));
    for (int k = 1; k <= count; ++k) {
        // The item in turn sees the stop and ends the run.
        if (!finisher.WaitForRoom() || StopRequested(m_pRun)) {
            finisher.Wait();
            return -1;
        }
        // An item that cannot be read is listed as failed under this text (#15).
        auto item = std::make_shared<InFlight>();
        item->k = k;
        item->subject = kUnreadItem.arg(k);
        try {
            COleDispatchDriver read = items.CallObject(kItemsItem, {Variant::FromInt(k)});
            if (read.GetText(kItemClass).contains(kScheduleClass))
                continue;
            item->subject = read.GetText(kItemSubject);
            item->shown = true;
            item->print.entryId = read.GetText(kItemEntryId);
            item->started = true;
        } catch (const std::exception& failure) {
            fail(*item, failure);
        }
        if (item->started)
            starters.Start([item, &start] { start(*item); });
        else
            item->startEnded.set_value();
        const auto letGo = [this, item, &jobs] {
            item->printed.wait();
            if (item->started)
                EndPrintItem(item->print, jobs);
        };
        if (!finisher.Add({[item, &finish] { return finish(*item); }, letGo})) {
            finisher.Wait();
            return -1;
        }
    }
    return finisher.Wait() ? 1 : -1;
}

int CZorlaOutlookHandler::SaveItemAttachments(const QString& entryId)
{
    SetAttachmentError({});
    COleDispatchDriver item;
    try {
        COleDispatchDriver store = Store();
        item = store.CallObject(kStoreLookup,
                                {Variant::FromText(entryId), Variant::FromInt(kLookupFlags)});
    } catch (const CException&) {
        item.ReleaseDispatch();
    }
    if (item.IsEmpty()) {
        platform::ShowMessage(m_options.showMessage, kNotFound,
                              platform::MB_OK | platform::MB_ICONINFORMATION);
        return 0;
    }
    const ConvertedFileSink* run = m_pConvertedFiles;
    // Without a run there is no folder to save into, and a path that names another folder (its
    // parent, the current folder) is refused: nothing is written anywhere else.
    const QString chosen = run != nullptr ? run->GetAttachmentFolder() : QString();
    if (!mailstore::IsOwnFolderName(chosen))
        return 0;
    // Made without the trailing blanks and dots of its name (FolderAsCreated), so that the files
    // go into the folder that was really made.
    const QString folder = mailstore::FolderAsCreated(chosen);
    if (StopRequested(m_pRun))
        return -1;

    COleDispatchDriver attachments = item.GetObject(kItemAttachments);
    if (attachments.IsEmpty()) {
        RemoveIfEmpty(folder);
        return 0;
    }
    int folderError = 0;
    const QString made = CreateAttachmentFolder(folder, &folderError);
    const QString directory = made + QLatin1Char('/');

    COleDispatchDriver attachment;
    attachment.CreateDispatch(m_library->Factory(), QStringLiteral("Redemption.IRDOAttachment"));
    attachment = attachments.CallObject(kAttachmentsFirst);
    if (!attachment.IsEmpty() && folderError != 0) {
        SetAttachmentError(ErrorText(folderError));
        qCWarning(lcFolderConversion)
            << "no attachment folder for" << entryId << "at" << made << ":" << AttachmentError();
        return mailstore::kAttachmentsNotSaved;
    }
    AttachmentSaver saver(m_pRun, entryId);
    const int result = saver.SaveList(attachments, attachment, directory, 0);
    if (result == -1)
        return -1;  // the folder and what was saved so far stay
    if (result == mailstore::kAttachmentsNotSaved) {
        SetAttachmentError(saver.Failure());
        saver.RemoveSaved();
    }
    RemoveIfEmpty(made);
    return result;
}
