#pragma once
// Hands work from other threads to the GUI thread. Post queues a function that the GUI thread
// runs from its event loop (a modal dialog's or a local loop serves it too); Call does the same
// and waits for the result. The hand-over goes through a std::mutex and condition variables,
// so the order of the two threads' memory accesses is plain to see, for readers and for
// ThreadSanitizer alike. Make the first Instance() call on the GUI thread.
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>

namespace shell {

class GuiCallRelay : public QObject {
    Q_OBJECT
public:
    static GuiCallRelay& Instance();

    // Any thread: `call` runs later on the GUI thread, in the order posted.
    void Post(std::function<void()> call);

    // Any thread other than the GUI thread: runs `f` on the GUI thread and returns its result
    // once it has run. The GUI thread must keep serving events (never block it in a join).
    template <class F>
    auto Call(F&& f) -> std::invoke_result_t<F>
    {
        using Result = std::invoke_result_t<F>;
        std::mutex lock;
        std::condition_variable doneChanged;
        bool done = false;
        if constexpr (std::is_void_v<Result>) {
            Post([&] {
                f();
                std::lock_guard guard(lock);
                done = true;
                doneChanged.notify_one();
            });
            std::unique_lock wait(lock);
            doneChanged.wait(wait, [&] { return done; });
        } else {
            std::optional<Result> result;
            Post([&] {
                Result value = f();
                std::lock_guard guard(lock);
                result = std::move(value);
                done = true;
                doneChanged.notify_one();
            });
            std::unique_lock wait(lock);
            doneChanged.wait(wait, [&] { return done; });
            return std::move(*result);
        }
    }

    // GUI thread: runs every function posted so far.
    Q_INVOKABLE void Drain();
    // GUI thread: waits up to `timeout` for a posted function, then runs what is there. For
    // shutdown paths that must serve a worker's calls while waiting for it to end.
    void DrainOrWait(std::chrono::milliseconds timeout);

private:
    GuiCallRelay();

    std::mutex m_lock;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_calls;  // guarded by m_lock
};

}  // namespace shell
