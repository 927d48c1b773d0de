/*
 * Adds a message service to a profile. The profile is read afresh from the ProfileStore, the
 * service is appended and the profile is written back, so no copy of the profile is kept here.
 */
#include "platform/mailapi/ServiceCollectionObject.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/DispatchIds.h"
#include "platform/mailapi/ProfileStore.h"
#include "platform/mailapi/ServiceObject.h"

namespace platform::mailapi {

using namespace dispid;

Variant ServiceCollectionObject::Call(DISPID dispid, WORD kind, const std::vector<Variant>& args)
{
    if (dispid != kServicesAdd || !IsMethod(kind))
        NotFound();
    auto profile = ProfileStore::Find(m_profile);
    if (!profile)
        throw dispatch::DispatchFailure(
            QStringLiteral("The mail profile \"%1\" does not exist.").arg(m_profile));
    profile->services.append({Arg(args, 0).ToText(), Arg(args, 1).ToText(), {}});
    if (QString writeError; !ProfileStore::Update(*profile, &writeError))
        throw dispatch::DispatchFailure(
            !writeError.isEmpty() ? writeError : QStringLiteral("The profile no longer exists."));
    // The new service is the last entry. The returned object holds only the profile name and this
    // index, and it finds the profile again each time it is used.
    return Variant::FromObject(std::make_shared<ServiceObject>(
        Library(), m_profile, static_cast<int>(profile->services.size()) - 1));
}

}  // namespace platform::mailapi
