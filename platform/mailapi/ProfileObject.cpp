/*
 * Answers one profile's name and a service collection for it; only the name is kept, so no profile
 * is looked up here.
 */
#include "platform/mailapi/ProfileObject.h"

#include "platform/mailapi/DispatchIds.h"
#include "platform/mailapi/ServiceCollectionObject.h"

namespace platform::mailapi {

using namespace dispid;

Variant ProfileObject::Call(DISPID dispid, WORD kind, const std::vector<Variant>&)
{
    if (dispid == kProfileName && IsGet(kind))
        return Variant::FromText(m_name);
    // Each get builds a new collection bound to the name.
    if (dispid == kProfileServices && IsGet(kind))
        return Variant::FromObject(std::make_shared<ServiceCollectionObject>(Library(), m_name));
    NotFound();
}

}  // namespace platform::mailapi
