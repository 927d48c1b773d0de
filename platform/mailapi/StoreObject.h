#pragma once
// A store: close call (6), item lookup (7), folder lookup (8: the folder with an EntryID, flags
// as for the item lookup), store name (10), root folder (104).
#include "platform/mailapi/MailObject.h"
#include "platform/mailapi/StoreSource.h"

namespace platform::mailapi {

class StoreObject : public MailObject {
public:
    StoreObject(std::shared_ptr<const MailLibraryOptions> library,
                std::shared_ptr<StoreSource> store)
        : MailObject(std::move(library)),
          m_store(std::move(store))
    {
    }

protected:
    QString Kind() const override { return QStringLiteral("Store"); }
    Variant Call(DISPID dispid, WORD kind, const std::vector<Variant>& args) override;

private:
    std::shared_ptr<StoreSource> m_store;
};

}  // namespace platform::mailapi
