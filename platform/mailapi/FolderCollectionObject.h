#pragma once
// A folder's child-folder collection: count (1), add folder (4), first folder (5), next folder
// (7). First and next move one cursor; none after the last.
#include "platform/mailapi/StoreBoundObject.h"

namespace platform::mailapi {

class FolderCollectionObject : public StoreBoundObject {
public:
    FolderCollectionObject(std::shared_ptr<const MailLibraryOptions> library,
                           std::shared_ptr<StoreSource> store, std::shared_ptr<FolderSource> folder)
        : StoreBoundObject(std::move(library), std::move(store)),
          m_folder(std::move(folder))
    {
    }

protected:
    QString Kind() const override { return QStringLiteral("Folders"); }
    Variant CallOpen(DISPID dispid, WORD kind, const std::vector<Variant>& args) override;

private:
    Variant At(int index);

    std::shared_ptr<FolderSource> m_folder;
    int m_cursor = 0;
};

}  // namespace platform::mailapi
