#include "platform/mailapi/MailApiLock.h"

namespace platform::mailapi {

std::recursive_mutex& MailApiLock()
{
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace platform::mailapi
