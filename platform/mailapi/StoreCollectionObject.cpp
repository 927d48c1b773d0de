#include "platform/mailapi/StoreCollectionObject.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/MailClient.h"
#include "platform/mailapi/StoreObject.h"

namespace platform::mailapi {

Variant StoreCollectionObject::Call(DISPID dispid, WORD kind, const std::vector<Variant>& args)
{
    if (dispid == 2 && IsGet(kind))
        return Variant::FromInt(static_cast<int>(m_stores->size()));
    if (dispid == 4 && IsGet(kind)) {
        if (m_stores->empty())
            throw dispatch::DispatchFailure(
                QStringLiteral("The profile has no mailbox store."));
        return Variant::FromObject(std::make_shared<StoreObject>(Library(), m_stores->front()));
    }
    if (dispid == 5 && IsMethod(kind)) {
        auto store = OpenStoreFile(Arg(args, 0).ToText());
        m_stores->push_back(store);
        return Variant::FromObject(std::make_shared<StoreObject>(Library(), store));
    }
    NotFound();
}

}  // namespace platform::mailapi
