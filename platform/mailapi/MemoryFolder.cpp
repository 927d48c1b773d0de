/*
 * Implements the in-memory folder tree. Sub-folders and items live in vectors indexed from 0,
 * reads out of range throw DispatchFailure, and each folder takes its EntryID from a process-wide
 * counter when it is made.
 */
#include "platform/mailapi/MemoryFolder.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/MemoryMessage.h"

#include <atomic>

namespace platform::mailapi {

namespace {

QString NewFolderEntryId()
{
    // Process-wide: an EntryID is unique among all stores of the process.
    static std::atomic<quint64> next{1};
    // The counter is zero-padded to 16 hex digits, so the first folder made gets
    // "MEMORYFOLDER0000000000000001".
    return QStringLiteral("MEMORYFOLDER%1")
        .arg(next.fetch_add(1), 16, 16, QLatin1Char('0'))
        .toUpper();
}

}  // namespace

MemoryFolder::MemoryFolder(QString name, QString folderClass)
    : m_name(std::move(name)),
      m_folderClass(std::move(folderClass)),
      m_entryId(NewFolderEntryId())
{
}

int MemoryFolder::FolderCount()
{
    return static_cast<int>(m_folders.size());
}

std::shared_ptr<FolderSource> MemoryFolder::Folder(int index)
{
    // Indices start at 0, so both -1 and FolderCount() throw.
    if (index < 0 || index >= FolderCount())
        throw dispatch::DispatchFailure(QStringLiteral("The folder index is out of range."));
    return m_folders[static_cast<std::size_t>(index)];
}

std::shared_ptr<FolderSource> MemoryFolder::AddFolder(const QString& name,
                                                      const QString& folderClass)
{
    // Only an empty name is refused; duplicate names are accepted.
    if (name.isEmpty())
        throw dispatch::DispatchFailure(QStringLiteral("A folder name cannot be empty."));
    auto folder = std::make_shared<MemoryFolder>(name, folderClass);
    // The new folder is appended, so its index is the old FolderCount().
    m_folders.push_back(folder);
    return folder;
}

int MemoryFolder::MessageCount()
{
    return static_cast<int>(m_messages.size());
}

std::shared_ptr<MessageSource> MemoryFolder::Message(int index)
{
    if (index < 0 || index >= MessageCount())
        throw dispatch::DispatchFailure(QStringLiteral("The item index is out of range."));
    // Returns the shared item, not a copy, so changes through it show in the folder.
    return m_messages[static_cast<std::size_t>(index)];
}

}  // namespace platform::mailapi
