#pragma once
// One print of a page: made by the caller, laid out and printed on the page printer's thread,
// answered once.
#include "platform/webpage/MailPageLimits.h"

#include <QByteArray>
#include <QPageLayout>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace platform::webpage {

struct MailPageSource;

struct PrintedPage {
    QByteArray pdf;        // empty when the page failed
    QString text;          // the page's text as laid out
    QString failure;       // why there is no PDF, in words for the user; empty on success
    bool stopped = false;  // failed by CancelAll
};

// The failure of a print that the program's end leaves unfinished.
inline const QString kProgramEnding = QStringLiteral("The program is ending.");

struct MailPageJob {
    std::shared_ptr<const MailPageSource> source;
    QPageLayout layout;
    MailPageLimits limits;
    quint64 cancels = 0;             // the printer's CancelAll calls when the caller began
    std::function<void()> whenDone;  // on the printer's thread, after the answer

    std::mutex lock;
    std::condition_variable answered;
    bool done = false;  // guarded by lock, as is result
    PrintedPage result;

    // The first answer counts; later ones are dropped.
    void Answer(PrintedPage page)
    {
        {
            std::lock_guard guard(lock);
            if (done)
                return;
            result = std::move(page);
            done = true;
        }
        answered.notify_all();
        if (whenDone)
            whenDone();
    }
};

}  // namespace platform::webpage
