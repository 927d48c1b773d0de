/*
 * Runs handed-over start functions on a pool of worker threads, at most m_count of them, which Add
 * creates only as they are needed. Start skips the pool when it is called on the Qt application's
 * main thread. The workers share the queue, the idle count and the ending flag under m_lock. The
 * destructor lets the workers empty the queue before it joins them.
 */
#include "mailstore/ItemStarters.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace mailstore {

// A count below 1 becomes 1 (for example, 0 gives a limit of 1), so Add can always make at least
// one thread.
ItemStarters::ItemStarters(int count) : m_count(static_cast<std::size_t>(std::max(1, count)))
{
}

ItemStarters::~ItemStarters()
{
    {
        std::lock_guard guard(m_lock);
        m_ending = true;
    }
    // Every waiting worker wakes, but each one returns only once the queue is empty, so every
    // start already queued still runs before the joins below.
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void ItemStarters::Add(std::function<void()> start)
{
    bool another = false;
    {
        std::lock_guard guard(m_lock);
        m_waiting.push_back(std::move(start));
        // A new thread is made only when no worker is waiting and the pool is below its limit;
        // otherwise the notify_one below wakes an idle worker.
        another = m_idle == 0 && m_threads.size() < m_count;
    }
    if (another)
        m_threads.emplace_back([this] { Run(); });
    m_changed.notify_one();
}

void ItemStarters::Start(std::function<void()> start)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread())
        start();
    else
        Add(std::move(start));
}

void ItemStarters::Run()
{
    std::unique_lock guard(m_lock);
    for (;;) {
        ++m_idle;
        m_changed.wait(guard, [this] { return !m_waiting.empty() || m_ending; });
        --m_idle;
        // The queue is empty at this point only when m_ending is set.
        if (m_waiting.empty())
            return;
        std::function<void()> start = std::move(m_waiting.front());
        m_waiting.pop_front();
        // The lock is released during the start, so Add can queue more and other workers can take
        // starts at the same time.
        guard.unlock();
        start();
        guard.lock();
    }
}

}  // namespace mailstore
