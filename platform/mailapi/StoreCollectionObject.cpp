/*
 * Answers the store collection's calls over a store list it shares with the session that handed it
 * out: the count, the first store as the default, and adding a PST file. Adding opens the file and
 * appends the store to that shared list.
 */
#include "platform/mailapi/StoreCollectionObject.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/DispatchIds.h"
#include "platform/mailapi/MailClient.h"
#include "platform/mailapi/StoreObject.h"

namespace platform::mailapi {

using namespace dispid;

Variant StoreCollectionObject::Call(DISPID dispid, WORD kind, const std::vector<Variant>& args)
{
    if (dispid == kStoresCount && IsGet(kind))
        return Variant::FromInt(static_cast<int>(m_stores->size()));
    if (dispid == kStoresDefault && IsGet(kind)) {
        if (m_stores->empty())
            throw dispatch::DispatchFailure(QStringLiteral("The profile has no mailbox store."));
        return Variant::FromObject(std::make_shared<StoreObject>(Library(), m_stores->front()));
    }
    if (dispid == kStoresAddPst && IsMethod(kind)) {
        // If opening throws, nothing is appended to the list.
        auto store = OpenStoreFile(Arg(args, 0).ToText(), Library()->passwordPrompt);
        m_stores->push_back(store);
        return Variant::FromObject(std::make_shared<StoreObject>(Library(), store));
    }
    NotFound();
}

}  // namespace platform::mailapi
