#pragma once
// A store over a PST/OST file (read-only). Its root folder is the top of the personal folders
// hierarchy (the IPM subtree), whose children are the folders the user sees. Folders added
// through the folder walk live in memory while the store is open and never reach the file.
#include "platform/mailapi/PffFile.h"
#include "platform/mailapi/StoreSource.h"

#include <map>
#include <vector>

namespace platform::mailapi {

class MemoryFolder;

// Folders added below a file folder, by the file folder's identifier.
using PffOverlay = std::map<quint32, std::vector<std::shared_ptr<MemoryFolder>>>;

class PffStore : public StoreSource {
public:
    // Throws DispatchFailure (see PffFile::Open).
    static std::shared_ptr<PffStore> Open(const QString& path, const PasswordHandler& prompt = {});

    QString DisplayName() override;
    std::shared_ptr<FolderSource> RootFolder() override;
    std::shared_ptr<MessageSource> FindMessage(const QString& entryId) override;
    // A folder of the file by its node, wherever it lies (also below a folder whose tables cannot
    // be read), or a folder added while the store is open.
    std::shared_ptr<FolderSource> FindFolder(const QString& entryId) override;
    void Close() override { m_file->Close(); }
    bool IsClosed() const override { return m_file->IsClosed(); }

private:
    explicit PffStore(std::shared_ptr<PffFile> file);

    std::shared_ptr<PffFile> m_file;
    QByteArray m_storeKey;
    QString m_displayName;
    quint32 m_subtreeId = 0;
    std::shared_ptr<PffOverlay> m_overlay;
};

}  // namespace platform::mailapi
