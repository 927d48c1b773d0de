#pragma once
// The one lock of the mail library: every call into its objects, and every destruction of an
// object that holds a store file, takes it. Recursive, so an object may call another.
#include <functional>
#include <mutex>

namespace platform::mailapi {

std::recursive_mutex& MailApiLock();

// Runs `work` with the calling thread's hold on the lock let go once, and takes it again after:
// for a long piece of a call that no longer touches a store file (an item's page laid out), so
// that other threads read the store meanwhile. The caller holds the lock.
void RunWithoutMailApiLock(const std::function<void()>& work);

}  // namespace platform::mailapi
