/*
 * Declares the late-bound folder object, which holds the folder it reads and passes that folder,
 * with its store, to each collection it hands out.
 */
#pragma once
// A folder: name (0), item collection (17), child-folder collection (18), EntryID (201).
#include "platform/mailapi/StoreBoundObject.h"

namespace platform::mailapi {

class FolderObject : public StoreBoundObject {
public:
    FolderObject(std::shared_ptr<const MailLibraryOptions> library,
                 std::shared_ptr<StoreSource> store, std::shared_ptr<FolderSource> folder)
        : StoreBoundObject(std::move(library), std::move(store)),
          m_folder(std::move(folder))
    {
    }

protected:
    QString Kind() const override { return QStringLiteral("Folder"); }
    Variant CallOpen(DISPID dispid, WORD kind, const std::vector<Variant>& args) override;

private:
    // Shared with every collection object this folder creates, so they all read the same folder.
    std::shared_ptr<FolderSource> m_folder;
};

}  // namespace platform::mailapi
