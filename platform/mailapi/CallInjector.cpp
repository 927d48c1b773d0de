/*
 * Holds one process-wide hook behind a mutex; installing swaps it out, and announcing calls a
 * copy.
 */
#include "platform/mailapi/CallInjector.h"

#include <mutex>

namespace platform::mailapi {

namespace {

std::mutex& HookLock()
{
    static std::mutex lock;
    return lock;
}

CallHook& Hook()
{
    static CallHook hook;
    return hook;
}

}  // namespace

CallHook CallInjector::SetHook(CallHook hook)
{
    std::lock_guard lock(HookLock());
    std::swap(Hook(), hook);
    return hook;
}

void CallInjector::Notify(const CallRecord& call)
{
    CallHook hook;
    {
        std::lock_guard lock(HookLock());
        // The hook is copied under the lock and called outside it, so a hook may install another
        // one without deadlocking.
        hook = Hook();
    }
    if (hook)
        hook(call);
}

}  // namespace platform::mailapi
