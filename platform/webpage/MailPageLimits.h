#pragma once
// The bounds of one page's layout and print.
#include <QtGlobal>

namespace platform::webpage {

struct MailPageLimits {
    int timeLimitMs = 60 * 1000;
    qint64 memoryLimitBytes = qint64{2048} * 1024 * 1024;  // of the page's render process
};

}  // namespace platform::webpage
