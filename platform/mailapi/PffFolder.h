#pragma once
// A folder of a PST/OST file, with the in-memory folders added below it.
#include "platform/mailapi/PffMessageWalk.h"
#include "platform/mailapi/PffStore.h"

#include <optional>

namespace platform::mailapi {

class PffFolder : public FolderSource {
public:
    PffFolder(std::shared_ptr<PffFile> file, PffItemPtr item, QByteArray storeKey,
              std::shared_ptr<PffOverlay> overlay);

    QString Name() override;
    int FolderCount() override;
    std::shared_ptr<FolderSource> Folder(int index) override;
    std::shared_ptr<FolderSource> AddFolder(const QString& name,
                                            const QString& folderClass) override;
    int MessageCount() override;
    std::shared_ptr<MessageSource> Message(int index) override;
    QString EntryId() override;

private:
    // When a table of the folder cannot be read, its sub-folders or items are taken from the
    // file's node tree instead (#15); these return the count so found.
    int RecoverFolders();
    int RecoverMessages();

    int FileFolderCount();
    // The walk over the folder's items, its contents table read on first use.
    PffMessageWalk& Messages();
    std::vector<std::shared_ptr<MemoryFolder>>& Added();

    std::shared_ptr<PffFile> m_file;  // first: outlives the item
    PffItemPtr m_item;
    QByteArray m_storeKey;
    std::shared_ptr<PffOverlay> m_overlay;
    quint32 m_id = 0;
    // Set once a table proved unreadable: the identifiers found in the node tree instead.
    std::optional<std::vector<quint32>> m_recoveredFolders;
    // The folder's items, its contents table read once (on the first count or item asked for),
    // so that a walk over them does not search the folder for each one (#24); taken from the
    // node tree instead once the contents table proved unreadable (m_messagesRecovered).
    std::optional<PffMessageWalk> m_messages;
    bool m_messagesRecovered = false;
    // What the folder says it holds when its contents table cannot be read.
    int m_nStatedMessages = 0;
};

}  // namespace platform::mailapi
