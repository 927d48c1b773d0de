/*
 * Queues print jobs and hands them, oldest first, to whichever lanes are idle, each lane's Freed
 * signal running StartWaiting again so a freed lane takes the next job. Print builds a job and
 * enqueues it on the printer's thread; a caller on that thread waits in a local event loop, any
 * other thread waits on the job's condition variable until its time limit plus a grace period.
 * CancelAll raises an atomic count, then answers every queued job and ends every lane's job as
 * stopped; a job carrying an older count is stopped when it is enqueued.
 */
#include "platform/webpage/MailPagePrinter.h"

#include "platform/system/GuiThreadCall.h"
#include "platform/webpage/MailPageLane.h"
#include "platform/webpage/MailPageProfile.h"
#include "platform/webpage/MailPageSource.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform::webpage {
namespace {

// How much longer than its time limit a worker waits for the answer of a job before it gives
// up on a printer that no longer answers (its thread is stuck).
constexpr auto kAnswerGrace = std::chrono::seconds(30);

const QString kStopped = QStringLiteral("Stopped.");

}  // namespace

MailPagePrinter::MailPagePrinter(int lanes, QObject* parent)
    : QObject(parent),
      m_profile(std::make_unique<MailPageProfile>())
{
    // std::max gives at least one lane: 0 or a negative count makes one.
    for (int made = 0; made < std::max(1, lanes); ++made) {
        auto* lane = new MailPageLane(*m_profile, this);
        connect(lane, &MailPageLane::Freed, this, &MailPagePrinter::StartWaiting);
        m_lanes.push_back(lane);
    }
}

MailPagePrinter::~MailPagePrinter()
{
    // Queued jobs are answered here, so a worker waiting in Print returns instead of waiting out
    // its patience.
    for (const std::shared_ptr<MailPageJob>& job : m_queue)
        job->Answer({{}, {}, kProgramEnding});
    m_queue.clear();
    // Every page goes before its profile; a lane answers its job as it goes.
    qDeleteAll(m_lanes);
    m_lanes.clear();
}

PrintedPage MailPagePrinter::Print(std::shared_ptr<const MailPageSource> source,
                                   const QPageLayout& layout, const MailPageLimits& limits)
{
    return Print(std::move(source), layout, limits, Cancels());
}

PrintedPage MailPagePrinter::Print(std::shared_ptr<const MailPageSource> source,
                                   const QPageLayout& layout, const MailPageLimits& limits,
                                   quint64 cancels)
{
    auto job = std::make_shared<MailPageJob>();
    job->source = std::move(source);
    job->layout = layout;
    job->limits = limits;
    job->cancels = cancels;
    // On the printer's own thread, blocking on the condition variable would stop the lanes that
    // must answer, so a local event loop runs the engine's signals instead.
    if (QThread::currentThread() == thread()) {
        QEventLoop loop;
        job->whenDone = [&loop] { loop.quit(); };
        Enqueue(job);
        // Enqueue can end the job at once (a cancel count that is out of date), so done is read
        // before the loop starts and the loop runs only while the answer is still to come.
        std::unique_lock wait(job->lock);
        const bool done = job->done;
        wait.unlock();
        if (!done)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        return job->result;
    }
    // m_queue and the lanes are only touched on the printer's thread, so a worker posts its
    // Enqueue there.
    platform::PostToThreadOf(this, [this, job] { Enqueue(job); });
    std::unique_lock wait(job->lock);
    // With the default limit of 60000 ms, a worker waits at most 90 s.
    const auto patience = std::chrono::milliseconds(limits.timeLimitMs) + kAnswerGrace;
    // The predicate covers an answer that came before the wait began and any spurious wake-up.
    if (!job->answered.wait_for(wait, patience, [&job] { return job->done; }))
        return {{}, {}, QStringLiteral("The page printer did not answer.")};
    return job->result;
}

void MailPagePrinter::CancelAll()
{
    // The count rises on the calling thread first, so a Print that read the old count and whose
    // Enqueue runs later is stopped in Enqueue.
    ++m_cancels;
    platform::CallOnThreadOf(this, [this] {
        std::deque<std::shared_ptr<MailPageJob>> waiting;
        // The queue is emptied before its jobs are answered, so nothing answered here stays
        // queued.
        waiting.swap(m_queue);
        for (const std::shared_ptr<MailPageJob>& job : waiting)
            job->Answer({{}, {}, kStopped, true});
        for (MailPageLane* lane : m_lanes)
            lane->EndJob(kStopped, true);
    });
}

void MailPagePrinter::Enqueue(std::shared_ptr<MailPageJob> job)
{
    if (job->cancels != Cancels()) {
        job->Answer({{}, {}, kStopped, true});
        return;
    }
    m_queue.push_back(std::move(job));
    StartWaiting();
}

void MailPagePrinter::StartWaiting()
{
    for (MailPageLane* lane : m_lanes) {
        if (m_queue.empty())
            break;
        if (!lane->Idle())
            continue;
        std::shared_ptr<MailPageJob> job = std::move(m_queue.front());
        m_queue.pop_front();
        lane->Start(std::move(job));
    }
    // Counted after jobs are handed out: with three lanes, two busy and a high mark of 1, the mark
    // becomes 2.
    const auto busy = static_cast<int>(std::count_if(
        m_lanes.begin(), m_lanes.end(), [](MailPageLane* lane) { return !lane->Idle(); }));
    if (busy > m_mostAtOnce.load())
        m_mostAtOnce.store(busy);
}

}  // namespace platform::webpage
