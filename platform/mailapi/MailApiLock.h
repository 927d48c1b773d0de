#pragma once
// The one lock of the mail library: every call into its objects, and every destruction of an
// object that holds a store file, takes it. Recursive, so an object may call another.
#include <mutex>

namespace platform::mailapi {

std::recursive_mutex& MailApiLock();

}  // namespace platform::mailapi
