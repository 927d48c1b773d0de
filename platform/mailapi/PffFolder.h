#pragma once
// A folder of a PST/OST file, with the in-memory folders added below it.
#include "platform/mailapi/PffStore.h"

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

private:
    int FileFolderCount();
    std::vector<std::shared_ptr<MemoryFolder>>& Added();

    std::shared_ptr<PffFile> m_file;  // first: outlives the item
    PffItemPtr m_item;
    QByteArray m_storeKey;
    std::shared_ptr<PffOverlay> m_overlay;
    quint32 m_id = 0;
};

}  // namespace platform::mailapi
