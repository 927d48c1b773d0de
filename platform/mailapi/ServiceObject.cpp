/*
 * Configures one message service by taking the PST path from a property bag and storing it in that
 * service's entry. The profile is read from the ProfileStore and written back on each call.
 */
#include "platform/mailapi/ServiceObject.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/DispatchIds.h"
#include "platform/mailapi/ProfileStore.h"
#include "platform/mailapi/PropertyBagObject.h"

namespace platform::mailapi {

using namespace dispid;

Variant ServiceObject::Call(DISPID dispid, WORD kind, const std::vector<Variant>& args)
{
    if (dispid != kServiceConfigure || !IsMethod(kind))
        NotFound();
    // The bag is the third argument. Any value that is not a PropertyBagObject, an empty one
    // included, fails the call before the profile is read.
    auto bag = std::dynamic_pointer_cast<PropertyBagObject>(Arg(args, 2).ToObject());
    if (bag == nullptr)
        throw dispatch::DispatchFailure(QStringLiteral("The service needs a property bag."));
    auto profile = ProfileStore::Find(m_profile);
    if (!profile || m_index < 0 || m_index >= profile->services.size())
        throw dispatch::DispatchFailure(QStringLiteral("The service no longer exists."));
    profile->services[m_index].pstPath = bag->Property(kPrPstPath).ToText();
    if (QString writeError; !ProfileStore::Update(*profile, &writeError))
        throw dispatch::DispatchFailure(
            !writeError.isEmpty() ? writeError : QStringLiteral("The profile no longer exists."));
    return {};
}

}  // namespace platform::mailapi
