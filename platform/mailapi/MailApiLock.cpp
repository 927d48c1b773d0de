#include "platform/mailapi/MailApiLock.h"

namespace platform::mailapi {

std::recursive_mutex& MailApiLock()
{
    // Process-wide: the personal folders library is used from one thread at a time, whoever calls.
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace platform::mailapi
