/*
 * Guards every call of a store-bound object: once its store is closed, the call fails before the
 * subclass's CallOpen runs.
 */
#include "platform/mailapi/StoreBoundObject.h"

#include "platform/dispatch/DispatchFailure.h"

namespace platform::mailapi {

Variant StoreBoundObject::Call(DISPID dispid, WORD kind, const std::vector<Variant>& args)
{
    if (m_store->IsClosed())
        throw dispatch::DispatchFailure(QStringLiteral("The store has been closed."));
    return CallOpen(dispid, kind, args);
}

}  // namespace platform::mailapi
