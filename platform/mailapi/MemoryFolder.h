#pragma once
// A folder of the in-memory store, also used for the folders added to a file-backed store
// (which is never written). Holds its sub-folders and items.
#include "platform/mailapi/StoreSource.h"

#include <vector>

namespace platform::mailapi {

class MemoryMessage;

class MemoryFolder : public FolderSource, public std::enable_shared_from_this<MemoryFolder> {
public:
    MemoryFolder(QString name, QString folderClass);

    QString Name() override { return m_name; }
    int FolderCount() override;
    std::shared_ptr<FolderSource> Folder(int index) override;
    std::shared_ptr<FolderSource> AddFolder(const QString& name,
                                            const QString& folderClass) override;
    int MessageCount() override;
    std::shared_ptr<MessageSource> Message(int index) override;
    // Made when the folder is made, unique in the process.
    QString EntryId() override { return m_entryId; }

    const QString& FolderClass() const { return m_folderClass; }
    std::vector<std::shared_ptr<MemoryFolder>> m_folders;
    std::vector<std::shared_ptr<MemoryMessage>> m_messages;

private:
    QString m_name;
    QString m_folderClass;
    QString m_entryId;
};

}  // namespace platform::mailapi
