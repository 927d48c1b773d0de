/*
 * Opens a PST/OST file as a store. The constructor reads the message store item's record key,
 * display name and subtree entry ID once. The record key becomes the store key that goes into
 * every folder and message handed out, and that FindMessage and FindFolder check entry IDs
 * against. Folders share the PffFile and one overlay; FindFolder searches the overlay's added
 * folders when an ID does not parse as one of this store's entry IDs.
 */
#include "platform/mailapi/PffStore.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/EntryId.h"
#include "platform/mailapi/PffFolder.h"
#include "platform/mailapi/MemoryFolder.h"
#include "platform/mailapi/PffMessage.h"
#include "platform/mailapi/PffNodeTree.h"

#include <QCryptographicHash>

namespace platform::mailapi {

namespace {

constexpr quint32 kRecordKey = 0x0FF9;
constexpr quint32 kDisplayName = 0x3001;
constexpr quint32 kIpmSubtreeEntryId = 0x35E0;

quint32 NodeIdOfEntryId(const QByteArray& entryId)
{
    // Fewer than 24 bytes gives 0, which RootFolder treats as "no subtree".
    if (entryId.size() < 24)
        return 0;
    quint32 value = 0;
    // Bytes 20 to 23 are read little-endian. For example, 22 80 00 00 gives 0x8022, whose low 5
    // bits, 0x02, mark a folder.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<quint32>(static_cast<quint8>(entryId[20 + i])) << (8 * i);
    return value;
}

}  // namespace

std::shared_ptr<PffStore> PffStore::Open(const QString& path, const PasswordHandler& prompt)
{
    return std::shared_ptr<PffStore>(new PffStore(PffFile::Open(path, prompt)));
}

PffStore::PffStore(std::shared_ptr<PffFile> file)
    : m_file(std::move(file)),
      m_overlay(std::make_shared<PffOverlay>())
{
    PffError error;
    libpff_item_t* store = nullptr;
    // If the store item cannot be read, the name stays empty, the subtree id stays 0 and the key
    // is derived below.
    if (libpff_file_get_message_store(m_file->Handle(), &store, &error.error) == 1) {
        // Owns the store handle, which is freed at the end of the block.
        const PffItemPtr item(store);
        m_storeKey = ReadPffProperty(store, kRecordKey).data;
        m_displayName = ReadPffText(store, kDisplayName);
        m_subtreeId = NodeIdOfEntryId(ReadPffProperty(store, kIpmSubtreeEntryId).data);
    }
    // Any key that is not 16 bytes long is replaced by the MD5 of the UTF-8 path, also 16 bytes,
    // so the same path always yields the same key.
    if (m_storeKey.size() != 16)
        m_storeKey = QCryptographicHash::hash(m_file->Path().toUtf8(), QCryptographicHash::Md5);
}

QString PffStore::DisplayName()
{
    m_file->CheckOpen();
    return m_displayName;
}

std::shared_ptr<FolderSource> PffStore::RootFolder()
{
    m_file->CheckOpen();
    PffError error;
    libpff_item_t* root = nullptr;
    // A recorded subtree that is found becomes the root. Otherwise the code falls through to
    // libpff's root folder.
    if (m_subtreeId != 0
        && libpff_file_get_item_by_identifier(m_file->Handle(), m_subtreeId, &root, &error.error)
               == 1
        && root != nullptr)
        return std::make_shared<PffFolder>(m_file, PffItemPtr(root), m_storeKey, m_overlay);
    // No subtree recorded: fall back to the top of the whole hierarchy.
    if (libpff_file_get_root_folder(m_file->Handle(), &root, &error.error) != 1 || root == nullptr)
        throw dispatch::DispatchFailure(
            QStringLiteral("The root folder of the store cannot be read: %1").arg(error.Text()));
    return std::make_shared<PffFolder>(m_file, PffItemPtr(root), m_storeKey, m_overlay);
}

std::shared_ptr<MessageSource> PffStore::FindMessage(const QString& entryId)
{
    m_file->CheckOpen();
    quint32 nodeId = 0;
    const QString notFound = QStringLiteral("The item was not found in the store.");
    // An entry ID that ParseEntryId does not accept with this store key is reported as not found.
    if (!ParseEntryId(entryId, m_storeKey, &nodeId))
        throw dispatch::DispatchFailure(notFound);
    PffError error;
    libpff_item_t* found = nullptr;
    if (libpff_file_get_item_by_identifier(m_file->Handle(), nodeId, &found, &error.error) != 1
        || found == nullptr)
        throw dispatch::DispatchFailure(notFound);
    PffItemPtr item(found);
    uint8_t type = 0;
    // Folders, attachments, attachment lists and recipient lists are refused as messages. So is an
    // item whose type cannot be read.
    if (libpff_item_get_type(found, &type, &error.error) != 1 || type == LIBPFF_ITEM_TYPE_FOLDER
        || type == LIBPFF_ITEM_TYPE_ATTACHMENT || type == LIBPFF_ITEM_TYPE_ATTACHMENTS
        || type == LIBPFF_ITEM_TYPE_RECIPIENTS)
        throw dispatch::DispatchFailure(notFound);
    return std::make_shared<PffMessage>(m_file, std::move(item), m_storeKey);
}

std::shared_ptr<FolderSource> PffStore::FindFolder(const QString& entryId)
{
    m_file->CheckOpen();
    const QString notFound = QStringLiteral("The folder was not found in the store.");
    quint32 nodeId = 0;
    if (ParseEntryId(entryId, m_storeKey, &nodeId)) {
        // The node type is checked before any lookup, so a message's entry ID fails without
        // searching the file.
        if ((nodeId & 0x1Fu) != kNodeTypeFolder)
            throw dispatch::DispatchFailure(notFound);
        return std::make_shared<PffFolder>(
            m_file, PffItemByIdentifier(m_file->Handle(), nodeId, notFound), m_storeKey, m_overlay);
    }
    // Every folder added in the overlay is searched in turn with FindFolderBelow, and the first
    // match wins.
    for (const auto& [parent, added] : *m_overlay) {
        for (const auto& folder : added) {
            if (auto found = FindFolderBelow(folder, entryId))
                return found;
        }
    }
    throw dispatch::DispatchFailure(notFound);
}

}  // namespace platform::mailapi
