/*
 * Feeds started items through one lazily made thread in FIFO order: Add queues under m_lock and
 * starts the thread on first use, Run pops and finishes each item, and m_changed wakes both sides
 * on every change. A false finish sets m_stopped for good and lets go of the queue. Wait sets
 * m_ending so Run returns once the queue drains, joins, then clears m_ending so a later Add starts
 * a fresh thread.
 */
#include "mailstore/InOrderFinisher.h"

#include "platform/system/GuiThreadCall.h"

#include <algorithm>

namespace mailstore {

// A capacity of 0 is raised to 1, otherwise WaitForRoom could never pass.
InOrderFinisher::InOrderFinisher(std::size_t capacity)
    : m_capacity(std::max<std::size_t>(1, capacity))
{
}

InOrderFinisher::~InOrderFinisher()
{
    Wait();
}

bool InOrderFinisher::WaitForRoom()
{
    std::unique_lock wait(m_lock);
    m_changed.wait(wait, [this] {
        return m_stopped || m_waiting.size() + (m_finishing ? 1 : 0) < m_capacity;
    });
    return !m_stopped;
}

bool InOrderFinisher::Add(Work work)
{
    {
        std::lock_guard guard(m_lock);
        if (!m_stopped) {
            m_waiting.push_back(std::move(work));
            if (!m_thread) {
                m_thread.reset(platform::MakeThread([this] { Run(); }));
                m_thread->start();
            }
            m_changed.notify_all();
            return true;
        }
    }
    work.letGo();
    return false;
}

bool InOrderFinisher::Wait()
{
    {
        std::lock_guard guard(m_lock);
        m_ending = true;
    }
    m_changed.notify_all();
    if (m_thread) {
        platform::JoinThread(m_thread.get());
        m_thread.reset();
    }
    std::lock_guard guard(m_lock);
    m_ending = false;
    return !m_stopped;
}

void InOrderFinisher::Run()
{
    std::unique_lock wait(m_lock);
    for (;;) {
        m_changed.wait(wait, [this] { return m_ending || !m_waiting.empty(); });
        if (m_waiting.empty())
            return;  // ending, and all finished
        Work work = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_finishing = true;
        // Unlocked so Add and WaitForRoom can go on while this item finishes; m_finishing keeps it
        // counted against the capacity meanwhile.
        wait.unlock();
        const bool goOn = work.finish();
        wait.lock();
        m_finishing = false;
        if (!goOn) {
            m_stopped = true;
            std::deque<Work> rest;
            rest.swap(m_waiting);
            wait.unlock();
            for (Work& other : rest)
                other.letGo();
            wait.lock();
        }
        m_changed.notify_all();
    }
}

}  // namespace mailstore
