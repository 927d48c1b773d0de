/*
 * Declares the store collection object, which reaches the stores only through a list pointer it is
 * given and adds to that list.
 */
#pragma once
// The session's store collection: count (2), default store (4), add PST store (5: path,
// 1, "").
#include "platform/mailapi/MailObject.h"
#include "platform/mailapi/SessionObject.h"

namespace platform::mailapi {

class StoreCollectionObject : public MailObject {
public:
    StoreCollectionObject(std::shared_ptr<const MailLibraryOptions> library,
                          std::shared_ptr<StoreList> stores)
        : MailObject(std::move(library)),
          m_stores(std::move(stores))
    {
    }

protected:
    QString Kind() const override { return QStringLiteral("Stores"); }
    Variant Call(DISPID dispid, WORD kind, const std::vector<Variant>& args) override;

private:
    // Shared with the session that created it, so a store added here is also in the session's
    // list.
    std::shared_ptr<StoreList> m_stores;
};

}  // namespace platform::mailapi
