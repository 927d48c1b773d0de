#pragma once
// The threads that start a folder's items while the conversion worker reads the next ones: each
// item's start is handed over in list order, and the threads take them in that order, several at
// once. The destructor waits until every start handed over has run.
//
// Threads: Add on one thread (the conversion worker); the starts run on the starters' own
// threads, made as they are needed, at most `count` of them.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mailstore {

class ItemStarters {
public:
    explicit ItemStarters(int count);
    ~ItemStarters();
    ItemStarters(const ItemStarters&) = delete;
    ItemStarters& operator=(const ItemStarters&) = delete;

    void Add(std::function<void()> start);
    // Runs `start` at once on a run of the GUI thread, where the prints are laid out (the tests
    // run some there): each item is started on its own, one after the other. Any other thread
    // hands it to the starters (Add).
    void Start(std::function<void()> start);

private:
    void Run();

    const std::size_t m_count;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_waiting;  // guarded by m_lock, as are the two below
    std::size_t m_idle = 0;
    bool m_ending = false;
    std::vector<std::thread> m_threads;  // only the adding thread touches it
};

}  // namespace mailstore
