/*
 * A dispatch object over one folder's items: its StoreBoundObject base keeps the library's seams
 * and the store, and this class adds the folder it reads from. CallOpen answers calls, and Kind
 * names it "Items".
 */
#pragma once
// A folder's item collection: count (1), item by position from 1 (9).
#include "platform/mailapi/StoreBoundObject.h"

namespace platform::mailapi {

class ItemCollectionObject : public StoreBoundObject {
public:
    ItemCollectionObject(std::shared_ptr<const MailLibraryOptions> library,
                         std::shared_ptr<StoreSource> store, std::shared_ptr<FolderSource> folder)
        : StoreBoundObject(std::move(library), std::move(store)),
          m_folder(std::move(folder))
    {
    }

protected:
    QString Kind() const override { return QStringLiteral("Items"); }
    Variant CallOpen(DISPID dispid, WORD kind, const std::vector<Variant>& args) override;

private:
    // Shared ownership keeps the folder alive for as long as this object lives.
    std::shared_ptr<FolderSource> m_folder;
};

}  // namespace platform::mailapi
