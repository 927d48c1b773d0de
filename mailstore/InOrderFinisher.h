#pragma once
// Items finished in their turn on a thread of their own, while the caller starts the next ones:
// the caller hands over each item it has started (a piece of work that finishes it, and one
// that lets go of it), at most `capacity` unfinished at once; the finisher thread finishes them
// in the order handed over. When a finish says that the run stops there, the items not yet
// finished are let go, on the finisher thread, and so is every item handed over afterwards, on
// the caller's.
//
// Threads: Add and Wait on one thread (the conversion worker); the work runs on the finisher
// thread, made by MakeThread at the first Add. The destructor waits for it (it never waits for
// the caller, so that cannot hang on it).
#include <QThread>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace mailstore {

class InOrderFinisher {
public:
    struct Work {
        std::function<bool()> finish;  // false: the run stops after this item
        std::function<void()> letGo;
    };

    explicit InOrderFinisher(std::size_t capacity);
    ~InOrderFinisher();
    InOrderFinisher(const InOrderFinisher&) = delete;
    InOrderFinisher& operator=(const InOrderFinisher&) = delete;

    // Waits while `capacity` items are unfinished, before the caller starts the next one. False
    // once the run has stopped.
    bool WaitForRoom();
    // Hands over an item the caller has started (after WaitForRoom). False once the run has
    // stopped: the item has been let go.
    bool Add(Work work);
    // Waits until every item handed over has been finished or let go; false when the run
    // stopped.
    bool Wait();

private:
    void Run();

    const std::size_t m_capacity;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Work> m_waiting;  // guarded by m_lock, as are the three below
    bool m_finishing = false;
    bool m_stopped = false;
    bool m_ending = false;
    std::unique_ptr<QThread> m_thread;
};

}  // namespace mailstore
