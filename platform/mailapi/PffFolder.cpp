/*
 * Serves one folder of a PST/OST file through FolderSource: its name, entry ID, sub-folders and
 * items, with the in-memory folders added below it listed after those of the file. Sub-folders
 * come from libpff's folder calls until a count fails; from then on, the identifiers found in the
 * node tree answer every later count and index. Items come from a walk over the contents table,
 * read once, or from the node tree when that table is unreadable. Each folder or message handed
 * out holds the shared PffFile and the store key, and each folder also holds the overlay, so
 * folders added under a given identifier are seen by every PffFolder for it.
 */
#include "platform/mailapi/PffFolder.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/MemoryFolder.h"
#include "platform/mailapi/EntryId.h"
#include "platform/mailapi/PffMessage.h"
#include "platform/mailapi/PffNodeTree.h"

namespace platform::mailapi {

namespace {

constexpr quint32 kDisplayName = 0x3001;

// The message is the caller's text alone when libpff gave no detail, else "what: detail".
[[noreturn]] void Fail(const QString& what, const PffError& error)
{
    const QString detail = error.Text();
    throw dispatch::DispatchFailure(detail.isEmpty() ? what : what + QStringLiteral(": ") + detail);
}

}  // namespace

PffFolder::PffFolder(std::shared_ptr<PffFile> file, PffItemPtr item, QByteArray storeKey,
                     std::shared_ptr<PffOverlay> overlay)
    : m_file(std::move(file)),
      m_item(std::move(item)),
      m_storeKey(std::move(storeKey)),
      m_overlay(std::move(overlay))
{
    // When libpff cannot give the identifier it stays 0, and that 0 is then used for the entry ID
    // and as the overlay key.
    uint32_t id = 0;
    if (libpff_item_get_identifier(m_item.get(), &id, nullptr) == 1)
        m_id = id;
}

QString PffFolder::Name()
{
    m_file->CheckOpen();
    if (!PffItemReadable(m_item.get()))
        throw dispatch::DispatchFailure(QStringLiteral("The folder cannot be read."));
    const QString name = ReadPffText(m_item.get(), kDisplayName);
    // A missing or non-text display name comes back as an empty string rather than a null one.
    return name.isNull() ? QStringLiteral("") : name;
}

int PffFolder::FileFolderCount()
{
    // Once recovery has happened, libpff is not asked again, so the count always matches what
    // Folder(index) resolves against.
    if (m_recoveredFolders)
        return static_cast<int>(m_recoveredFolders->size());
    PffError error;
    int count = 0;
    if (libpff_folder_get_number_of_sub_folders(m_item.get(), &count, &error.error) != 1)
        return RecoverFolders();
    return count;
}

int PffFolder::RecoverFolders()
{
    m_recoveredFolders = PffChildIdentifiers(m_item.get(), kNodeTypeFolder);
    return static_cast<int>(m_recoveredFolders->size());
}

int PffFolder::RecoverMessages()
{
    m_messages = PffMessageWalk::FromNodeTree(m_item.get());
    m_messagesRecovered = true;
    // Items the folder counts but the node tree no longer has are there all the same, as items
    // that cannot be read: they are reported, never silently left out.
    m_nStatedMessages = std::max(PffStatedItemCount(m_item.get()), 0);
    // The larger of the two counts wins: if the node tree finds 8 items and the folder states 10,
    // the count is 10, and Message(8) and Message(9) get nothing from Take and throw.
    return std::max(m_messages->Count(), m_nStatedMessages);
}

QString PffFolder::EntryId()
{
    m_file->CheckOpen();
    return MakeEntryId(m_storeKey, m_id);
}

std::vector<std::shared_ptr<MemoryFolder>>& PffFolder::Added()
{
    // operator[] creates an empty list for this identifier on first use, so a folder with nothing
    // added counts 0 added folders.
    return (*m_overlay)[m_id];
}

int PffFolder::FolderCount()
{
    m_file->CheckOpen();
    return FileFolderCount() + static_cast<int>(Added().size());
}

std::shared_ptr<FolderSource> PffFolder::Folder(int index)
{
    m_file->CheckOpen();
    const int inFile = FileFolderCount();
    // Indexes past the file's sub-folders address added folders: with 3 in the file and 2 added,
    // index 4 gives Added()[1] and index 5 throws.
    if (index >= inFile) {
        const auto added = static_cast<std::size_t>(index - inFile);
        if (added >= Added().size())
            throw dispatch::DispatchFailure(QStringLiteral("The folder index is out of range."));
        return Added()[added];
    }
    // Here index < inFile, so a non-negative index lies within the recovered list; a negative one
    // falls through to the libpff path, which rejects it.
    if (m_recoveredFolders && index >= 0) {
        const quint32 id = (*m_recoveredFolders)[static_cast<std::size_t>(index)];
        return std::make_shared<PffFolder>(
            m_file,
            PffItemByIdentifier(m_file->Handle(), id,
                                QStringLiteral("The sub-folder cannot be read")),
            m_storeKey, m_overlay);
    }
    PffError error;
    libpff_item_t* sub = nullptr;
    if (index < 0 || libpff_folder_get_sub_folder(m_item.get(), index, &sub, &error.error) != 1
        || sub == nullptr)
        Fail(QStringLiteral("The sub-folder cannot be read"), error);
    // PffItemPtr takes ownership of the sub-folder item and frees it through PffItemDeleter.
    return std::make_shared<PffFolder>(m_file, PffItemPtr(sub), m_storeKey, m_overlay);
}

std::shared_ptr<FolderSource> PffFolder::AddFolder(const QString& name, const QString& folderClass)
{
    m_file->CheckOpen();
    if (name.isEmpty())
        throw dispatch::DispatchFailure(QStringLiteral("A folder name cannot be empty."));
    // The new folder exists only in the shared overlay; the file itself is never written.
    auto folder = std::make_shared<MemoryFolder>(name, folderClass);
    Added().push_back(folder);
    return folder;
}

PffMessageWalk& PffFolder::Messages()
{
    if (!m_messages)
        m_messages = PffMessageWalk::FromFolder(m_file->Handle(), m_item.get());
    return *m_messages;
}

int PffFolder::MessageCount()
{
    m_file->CheckOpen();
    // After recovery the walk is not rebuilt; the stated count may exceed what the node tree
    // holds.
    if (m_messagesRecovered)
        return std::max(m_messages->Count(), m_nStatedMessages);
    // An unreadable contents table switches this folder to the node tree for all later calls.
    if (!Messages().Readable())
        return RecoverMessages();
    return m_messages->Count();
}

std::shared_ptr<MessageSource> PffFolder::Message(int index)
{
    m_file->CheckOpen();
    PffItemPtr message = Messages().Take(index);
    if (!message) {
        if (m_messagesRecovered)
            throw dispatch::DispatchFailure(QStringLiteral("The item cannot be read."));
        // A row that names no item of the folder: libpff's own look-up says why.
        PffError error;
        libpff_item_t* sub = nullptr;
        if (libpff_folder_get_sub_message(m_item.get(), index, &sub, &error.error) != 1
            || sub == nullptr)
            Fail(QStringLiteral("The item cannot be read"), error);
        // An item found by libpff's look-up is owned from here on, the same as one taken from the
        // walk.
        message.reset(sub);
    }
    // An item whose properties are gone would print as an empty page: it is not converted.
    if (!PffItemReadable(message.get()))
        throw dispatch::DispatchFailure(QStringLiteral("The item cannot be read."));
    return std::make_shared<PffMessage>(m_file, std::move(message), m_storeKey);
}

}  // namespace platform::mailapi
