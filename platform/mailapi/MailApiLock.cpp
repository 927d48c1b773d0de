#include "platform/mailapi/MailApiLock.h"

namespace platform::mailapi {

std::recursive_mutex& MailApiLock()
{
    // Process-wide: the personal folders library is used from one thread at a time, whoever calls.
    static std::recursive_mutex lock;
    return lock;
}

void RunWithoutMailApiLock(const std::function<void()>& work)
{
    struct TakenAgain {
        ~TakenAgain() { MailApiLock().lock(); }
    };
    MailApiLock().unlock();
    const TakenAgain takenAgain;
    work();
}

}  // namespace platform::mailapi
