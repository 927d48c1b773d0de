/*
 * Carries spooled jobs to their ports, either on a pool of worker threads (Add) or on the caller's
 * thread (DespoolNow). One mutex guards the job map, the waiting and finished lists, the running
 * count and the change counter; m_work wakes workers and m_changed wakes observers. A job goes
 * from waiting to PRINTING to Finish, which records the outcome, drops the data and appends the id
 * to m_finished, trimmed to kFinishedKept. Cancelling sets a flag on the record and calls
 * AbortPort on a registered port, and Despool reads the flag after the port work to decide the
 * result.
 */
#include "platform/spooler/DespoolQueue.h"

#include "platform/monitor/MonitorInterface.h"
#include "platform/spooler/MonitorLoader.h"
#include "platform/spooler/PrinterStore.h"

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>

Q_DECLARE_LOGGING_CATEGORY(lcSpooler)

namespace platform::spooler {
namespace {

// The same reason is given for jobs purged while running and jobs dropped while waiting.
const QString kCancelled = QStringLiteral("The job was cancelled.");

// What the port's consumer said about the job that just failed there.
QString PortError(const PvMonitorFunctions* functions, PvMonitorPort* port)
{
    // The buffer holds 1024 bytes. The reported length is clamped to size minus one, so a reported
    // 5000 becomes 1023 and the text always fits.
    QByteArray text(1024, '\0');
    const uint32_t length = functions->GetPortError(port, text.data(),
                                                    static_cast<uint32_t>(text.size()));
    text.truncate(std::min<qsizetype>(length, text.size() - 1));
    return QString::fromUtf8(text);
}

bool SendToPort(const SpooledJob& job, const PvMonitorFunctions* functions, PvMonitorPort* port,
                QString* failure)
{
    const QByteArray printer = job.printer.toUtf8();
    const QByteArray doc = job.docName.toUtf8();
    const QByteArray parameters = job.parameters.toUtf8();
    // A zero return is failure. The document never started, so EndDocPort is not called.
    if (functions->StartDocPort(port, printer.constData(), job.id, doc.constData(),
                                parameters.constData())
        == 0) {
        *failure = PortError(functions, port);
        return false;
    }
    uint32_t written = 0;
    // An empty job skips WritePort and counts as written. `written` is not compared with the size;
    // any nonzero return counts as success.
    const bool wrote = job.data.isEmpty()
                       || functions->WritePort(port, job.data.constData(),
                                               static_cast<uint32_t>(job.data.size()), &written)
                              != 0;
    // EndDocPort runs even after a failed write, so the document is closed on the port before its
    // error is read.
    const bool ended = functions->EndDocPort(port) != 0;
    if (wrote && ended)
        return true;
    *failure = PortError(functions, port);
    return false;
}

}  // namespace

DespoolQueue::DespoolQueue(PrinterStore& store, MonitorLoader& monitors,
                           std::function<int()> concurrency)
    : m_store(store),
      m_monitors(monitors),
      m_concurrency(std::move(concurrency))
{
    lcSpooler();  // the log category the threads write to outlives the queue
}

DespoolQueue::~DespoolQueue()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
        // Waiting jobs are only marked here. Run keeps going until m_waiting is empty, so the
        // woken workers finish each one as cancelled before they exit.
        for (const quint32 id : m_waiting)
            m_jobs[id].cancelled = true;
        // The threads are moved out under the lock and joined after it is released, because each
        // worker needs m_lock to finish its jobs.
        threads.swap(m_threads);
    }
    m_work.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

void DespoolQueue::Add(SpooledJob job)
{
    {
        std::lock_guard guard(m_lock);
        // A job added once destruction has begun is dropped without a record.
        if (m_stopping)
            return;
        const quint32 id = job.id;
        m_jobs[id].job = std::move(job);
        m_waiting.push_back(id);
        ++m_changes;
        StartThreads();
    }
    // Notifying after the lock is released spares the woken thread from blocking on it at once.
    m_work.notify_one();
    m_changed.notify_all();
}

// Enough threads for the jobs that may run at once (under m_lock). A thread stays until the
// queue goes; no more jobs run at once than the limit allows, however many threads there are.
void DespoolQueue::StartThreads()
{
    // The limit is read again on each Add; a missing function or an answer below 1 gives 1.
    // Threads are capped by both the limit and the current demand: with a limit of 4, one waiting
    // job and none running, one thread starts. Threads are never removed, so a lower limit only
    // lowers m_limit.
    m_limit = std::max(1, m_concurrency ? m_concurrency() : 1);
    const auto wanted = static_cast<std::size_t>(m_limit);
    while (m_threads.size() < wanted
           && m_threads.size() < m_waiting.size() + static_cast<std::size_t>(m_running))
        m_threads.emplace_back([this] { Run(); });
}

long DespoolQueue::DespoolNow(SpooledJob job, QString* failure)
{
    const quint32 id = job.id;
    {
        std::lock_guard guard(m_lock);
        Record& record = m_jobs[id];
        // The record keeps a copy without the data so that Jobs can list the job while this thread
        // sends it.
        record.job = job;
        record.job.data.clear();
        record.status = JOB_STATUS_PRINTING;
        // Counted as running so that WaitUntilIdle also waits for direct jobs, and so that the
        // decrement in Finish balances.
        ++m_running;
        ++m_changes;
    }
    m_changed.notify_all();
    // Runs without m_lock held. Finish dereferences `failure`, so it must not be null.
    const long error = Despool(id, job, failure);
    Finish(id, error, *failure);
    return error;
}

void DespoolQueue::Run()
{
    std::unique_lock wait(m_lock);
    for (;;) {
        m_work.wait(wait,
                    [this] { return m_stopping || (!m_waiting.empty() && m_running < m_limit); });
        // While stopping, the workers keep draining the waiting list and exit once it is empty.
        if (m_waiting.empty())
            return;  // stopping, and nothing left to drop
        const quint32 id = m_waiting.front();
        m_waiting.pop_front();
        Record& record = m_jobs[id];
        ++m_running;
        // m_running was raised just above, and Finish lowers it again, so a dropped job leaves the
        // count as it was.
        if (record.cancelled || m_stopping) {
            wait.unlock();
            Finish(id, ERROR_PRINT_CANCELLED, kCancelled);
            wait.lock();
            continue;
        }
        record.status = JOB_STATUS_PRINTING;
        // The worker's copy carries the data out of the lock, and the record's data is dropped at
        // once, so only one copy stays in memory.
        SpooledJob job = record.job;
        record.job.data = QByteArray();
        ++m_changes;
        m_changed.notify_all();
        wait.unlock();
        QString failure;
        const long error = Despool(id, job, &failure);
        if (error != 0)
            qCWarning(lcSpooler) << "job" << id << "failed with" << error << failure;
        job.data.clear();
        Finish(id, error, failure);
        wait.lock();
    }
}

// Hands one job to the monitor of its printer's port and waits until the monitor is done.
long DespoolQueue::Despool(quint32 id, const SpooledJob& job, QString* failure)
{
    QString port;
    QString library;
    // An unknown printer or port returns before any port is opened, so no abort can ever be aimed
    // at this job.
    if (const long error = m_store.PortOf(job.printer, &port, &library); error != 0)
        return error;
    const PvMonitorFunctions* functions = m_monitors.Load(library);
    if (functions == nullptr)
        return ERROR_MOD_NOT_FOUND;
    PvMonitorPort* handle = functions->OpenPort(port.toUtf8().constData());
    if (handle == nullptr)
        return ERROR_UNKNOWN_PORT;
    bool sent = false;
    // When a purge marked the job before its port was registered, the port is opened and closed
    // but nothing is sent.
    if (RegisterPort(id, functions, handle))
        sent = SendToPort(job, functions, handle, failure);
    bool cancelled = false;
    {
        std::lock_guard guard(m_lock);
        Record& record = m_jobs[id];
        cancelled = record.cancelled;
        record.port = nullptr;  // no abort may reach a closed port
        record.functions = nullptr;
    }
    // The record was cleared under the lock first, so Purge cannot call AbortPort on a handle
    // while it is being closed.
    functions->ClosePort(handle);
    // Cancellation takes precedence over the send result: a job aborted in the middle of a write
    // reports cancelled, not a write fault.
    if (cancelled)
        return ERROR_PRINT_CANCELLED;
    return sent ? 0L : long{ERROR_WRITE_FAULT};
}

// Keeps the port for a purge; false when a purge came while the job was being set up.
bool DespoolQueue::RegisterPort(quint32 id, const PvMonitorFunctions* functions,
                                PvMonitorPort* port)
{
    std::lock_guard guard(m_lock);
    Record& record = m_jobs[id];
    record.functions = functions;
    record.port = port;
    return !record.cancelled;
}

void DespoolQueue::Finish(quint32 id, long error, const QString& failure)
{
    {
        std::lock_guard guard(m_lock);
        Record& record = m_jobs[id];
        // Either kind of cancellation ends as DELETED, even when the port reported success.
        if (record.cancelled || error == ERROR_PRINT_CANCELLED) {
            record.status = JOB_STATUS_DELETED;
            record.reason = kCancelled;
        } else if (error != 0) {
            record.status = JOB_STATUS_ERROR;
            // The port's own text is preferred; without it, the spooler's message for the error
            // number is used.
            record.reason = failure.isEmpty() ? Spooler::ErrorMessage(error) : failure;
        } else {
            record.status = JOB_STATUS_PRINTED;
        }
        record.job.data = QByteArray();
        --m_running;
        // Every ended job, dropped ones included, enters m_finished. With kFinishedKept at 512,
        // the 513th finished job evicts the oldest record from m_jobs.
        m_finished.push_back(id);
        Forget();
        ++m_changes;
    }
    // Only one slot was freed, so waking one worker is enough.
    m_work.notify_one();  // a waiting job may run now
    m_changed.notify_all();
}

// Lets go of the oldest finished jobs beyond those kept (under m_lock).
void DespoolQueue::Forget()
{
    while (m_finished.size() > kFinishedKept) {
        m_jobs.erase(m_finished.front());
        m_finished.pop_front();
    }
}

void DespoolQueue::Purge(const QString& printer)
{
    std::vector<quint32> dropped;
    {
        std::lock_guard guard(m_lock);
        for (auto& [id, record] : m_jobs) {
            // Skips other printers (matched case-insensitively), jobs already cancelled and jobs
            // that have ended, so only waiting and running jobs are marked.
            if (record.job.printer.compare(printer, Qt::CaseInsensitive) != 0 || record.cancelled
                || (record.status & (JOB_STATUS_PRINTED | JOB_STATUS_ERROR | JOB_STATUS_DELETED))
                       != 0)
                continue;
            record.cancelled = true;
            // port is set only between RegisterPort and Despool's reset, both under m_lock, which
            // is held here, so AbortPort never reaches a closed port. AbortPort runs while the
            // lock is held.
            if (record.port != nullptr)
                record.functions->AbortPort(record.port);
        }
        // Waiting jobs end here, at once, in their order.
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            if (m_jobs[*it].cancelled) {
                dropped.push_back(*it);
                it = m_waiting.erase(it);
            } else {
                ++it;
            }
        }
        m_running += static_cast<int>(dropped.size());  // Finish counts each down again
    }
    // Dropped ids are already out of m_waiting, so no worker can take them. Finish is called
    // outside the lock because it takes the lock itself.
    for (const quint32 id : dropped)
        Finish(id, ERROR_PRINT_CANCELLED, kCancelled);
}

void DespoolQueue::ForgetFinished(const QString& printer)
{
    std::lock_guard guard(m_lock);
    // Only finished jobs are removed; the printer's waiting and running jobs stay.
    for (auto it = m_finished.begin(); it != m_finished.end();) {
        const auto record = m_jobs.find(*it);
        if (record != m_jobs.end()
            && record->second.job.printer.compare(printer, Qt::CaseInsensitive) == 0) {
            m_jobs.erase(record);
            it = m_finished.erase(it);
        } else {
            ++it;
        }
    }
}

std::vector<JobInfo2> DespoolQueue::Jobs(const QString& printer) const
{
    std::lock_guard guard(m_lock);
    std::vector<JobInfo2> jobs;
    const auto add = [&](quint32 id) {
        const auto it = m_jobs.find(id);
        if (it == m_jobs.end() || it->second.job.printer.compare(printer, Qt::CaseInsensitive) != 0)
            return;
        const Record& record = it->second;
        jobs.push_back({id, record.job.printer, record.job.docName, record.job.parameters,
                        record.status, record.reason});
    };
    for (const quint32 id : m_waiting)
        add(id);
    for (const auto& [id, record] : m_jobs) {
        // Running jobs are found by their status in the map, so they are listed in id order.
        if (record.status == JOB_STATUS_PRINTING)
            add(id);
    }
    for (const quint32 id : m_finished)
        add(id);
    return jobs;
}

quint64 DespoolQueue::Changes() const
{
    std::lock_guard guard(m_lock);
    return m_changes;
}

void DespoolQueue::WaitForChange(quint64 seen, int timeoutMs) const
{
    std::unique_lock wait(m_lock);
    // A negative timeout counts as zero. The predicate returns at once when the count has already
    // moved past `seen`, and it also guards against spurious wakeups.
    m_changed.wait_for(wait, std::chrono::milliseconds(std::max(0, timeoutMs)),
                       [&] { return m_changes != seen; });
}

void DespoolQueue::WaitUntilIdle()
{
    std::unique_lock wait(m_lock);
    // m_running includes direct jobs, so this also waits for DespoolNow calls that are still in
    // progress.
    m_changed.wait(wait, [this] { return m_waiting.empty() && m_running == 0; });
}

}  // namespace platform::spooler
