#pragma once
// The jobs on their way to their printers' ports, and what the last ones came to.
//
// A queued printer's jobs wait in the order they were ended and are despooled by up to
// `concurrency()` threads at once, each job through a port of its own opened on the printer's
// monitor (the redirect port then runs a command of its own for it). A direct printer's job is
// despooled on the thread that ends it. A purge drops a printer's waiting jobs and ends its
// running ones through their ports.
//
// Each job keeps its state while it waits and runs, and for the last kFinishedKept jobs after
// it ended: JOB_STATUS_PRINTED, JOB_STATUS_ERROR with the port's reason, or JOB_STATUS_DELETED
// for a job purged or dropped. Every change of a job's state is counted, so that a waiter that
// took the count before it looked misses none (Changes, WaitForChange).
//
// Thread-safe. The destructor drops the waiting jobs, lets the running ones end and joins the
// threads; none of them waits on anything but its port, which the monitor bounds by the port's
// time limit.
#include "platform/spooler/HandleTable.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
struct PvMonitorFunctions;
struct PvMonitorPort;
}

namespace platform::spooler {

class MonitorLoader;
class PrinterStore;

class DespoolQueue {
public:
    static constexpr std::size_t kFinishedKept = 512;

    // `concurrency` tells, whenever a job is added, how many jobs may run at once.
    DespoolQueue(PrinterStore& store, MonitorLoader& monitors, std::function<int()> concurrency);
    ~DespoolQueue();
    DespoolQueue(const DespoolQueue&) = delete;
    DespoolQueue& operator=(const DespoolQueue&) = delete;

    // A queued printer's job: it waits its turn.
    void Add(SpooledJob job);
    // A direct printer's job, despooled on this thread. 0 when printed, else the spooler's error
    // number, with what the port's consumer said about it in `failure`.
    long DespoolNow(SpooledJob job, QString* failure);

    // Drops the printer's waiting jobs and ends its running ones.
    void Purge(const QString& printer);
    // Lets go of what the printer's finished jobs came to (a printer made anew has no jobs).
    void ForgetFinished(const QString& printer);

    // The printer's jobs: waiting (in order), running, then the finished ones kept.
    std::vector<JobInfo2> Jobs(const QString& printer) const;
    quint64 Changes() const;
    // Returns when a job's state has changed since the count `seen`, or after `timeoutMs`.
    void WaitForChange(quint64 seen, int timeoutMs) const;
    // Returns when every job added so far has ended.
    void WaitUntilIdle();

private:
    struct Record {
        SpooledJob job;  // its data is let go once the job has ended
        quint32 status = 0;
        QString reason;
        bool cancelled = false;
        const PvMonitorFunctions* functions = nullptr;
        PvMonitorPort* port = nullptr;  // while the job is on its port
    };

    void Run();
    void StartThreads();
    long Despool(quint32 id, const SpooledJob& job, QString* failure);
    bool RegisterPort(quint32 id, const PvMonitorFunctions* functions, PvMonitorPort* port);
    void Finish(quint32 id, long error, const QString& failure);
    void Forget();

    PrinterStore& m_store;
    MonitorLoader& m_monitors;
    std::function<int()> m_concurrency;

    mutable std::mutex m_lock;
    std::condition_variable m_work;             // a job waits, or the queue stops
    mutable std::condition_variable m_changed;  // a job's state changed
    std::map<quint32, Record> m_jobs;           // guarded by m_lock, as is everything below
    std::deque<quint32> m_waiting;
    std::deque<quint32> m_finished;  // oldest first
    int m_running = 0;
    int m_limit = 1;  // jobs that may run at once, as `concurrency` last said
    quint64 m_changes = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace platform::spooler
