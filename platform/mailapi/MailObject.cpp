/*
 * Runs every dispatch call under the library lock, reports it to the call hook, then hands it to
 * Call.
 */
#include "platform/mailapi/MailObject.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/MailApiLock.h"

namespace platform::mailapi {

Variant MailObject::Invoke(DISPID dispid, WORD kind, const std::vector<Variant>& args)
{
    // The hook runs under the lock; since the lock is recursive, the hook may call into objects
    // itself.
    std::lock_guard lock(MailApiLock());
    if (m_library->callHook)
        m_library->callHook(CallRecord{Kind(), dispid, kind, args});
    return Call(dispid, kind, args);
}

void MailObject::NotFound()
{
    throw dispatch::DispatchFailure(DISP_E_MEMBERNOTFOUND);
}

Variant MailObject::Arg(const std::vector<Variant>& args, std::size_t index)
{
    return index < args.size() ? args[index] : Variant();
}

}  // namespace platform::mailapi
