#pragma once
// Base of the objects reached from an open store: each keeps the store alive and fails every
// call once the store was closed.
#include "platform/mailapi/MailObject.h"
#include "platform/mailapi/StoreSource.h"

namespace platform::mailapi {

class StoreBoundObject : public MailObject {
public:
    StoreBoundObject(std::shared_ptr<const MailLibraryOptions> library,
                     std::shared_ptr<StoreSource> store)
        : MailObject(std::move(library)),
          m_store(std::move(store))
    {
    }

protected:
    Variant Call(DISPID dispid, WORD kind, const std::vector<Variant>& args) final;
    virtual Variant CallOpen(DISPID dispid, WORD kind, const std::vector<Variant>& args) = 0;

    std::shared_ptr<StoreSource> m_store;
};

}  // namespace platform::mailapi
