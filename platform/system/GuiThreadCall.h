#pragma once
// The one way work is handed to the GUI thread, and the one way worker threads are made. A
// hand-over names a context object that lives on the GUI thread (the list, the dialog, the view
// it is for); PostToThreadOf queues it without waiting, CallOnThreadOf waits for its result (only
// where a worker needs an answer). A worker never touches a widget itself; a worker object may
// also report by Qt's queued signals (the conversion run does), which keep the same order.
//
// - Order: everything one thread hands over reaches the GUI thread in the order handed over,
//   whatever the context object (one event queue per receiving thread). So the last batch of
//   rows a loader posts is always in the list before the wait dialog's close it posts after.
// - A hand-over whose context object is destroyed before it runs is dropped; a caller waiting
//   for it then gets an empty result (Result{}) or the fallback it named.
// - The GUI thread must keep serving events while a worker may call it: a modal dialog or a
//   local event loop (WaitForThread), never a blocking join.
// - Each hand-over travels as one event to one receiver on the GUI thread; a blocking caller
//   waits on a plain mutex and condition variable. Qt's own queue is not built for
//   ThreadSanitizer, so the event also tells it that what the sender did before comes first.
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform {
namespace detail {

// What one thread did before HandOver(token) comes before what another does after
// TakeOver(token), for ThreadSanitizer, which does not see into Qt's queues and thread ends.
// Nothing in other builds.
void HandOver(const void* token);
void TakeOver(const void* token);

// Queues `work` for the thread of `context` (one queue, in order) and returns at once. It runs
// there unless `context` is gone by then; `done` (if set) runs once the hand-over is over, run or
// dropped, on the receiving thread.
void PostWork(const QObject* context, std::function<void()> work, std::function<void()> done = {});

// Runs `f` on the thread of `context` and waits until it has run there, or was dropped because
// `context` went away first; false when dropped.
template <class F>
bool RunAcross(const QObject* context, F& f)
{
    bool ran = false;
    std::mutex lock;
    std::condition_variable changed;
    bool over = false;
    PostWork(
        context,
        [&f, &ran] {
            f();
            ran = true;
        },
        [&] {
            std::lock_guard guard(lock);
            over = true;
            changed.notify_all();
        });
    std::unique_lock wait(lock);
    changed.wait(wait, [&over] { return over; });
    return ran;
}

template <class F>
auto CallAcross(const QObject* context, F& f) -> std::optional<std::invoke_result_t<F>>
{
    using Result = std::invoke_result_t<F>;
    std::optional<Result> result;
    auto call = [&result, &f] { result.emplace(f()); };
    RunAcross(context, call);
    return result;
}

}  // namespace detail

// Any thread: `f` runs later on the thread of `context`, from its event loop, even when called
// on that thread. Dropped when `context` is destroyed first.
template <class F>
void PostToThreadOf(const QObject* context, F&& f)
{
    detail::PostWork(context, std::forward<F>(f));
}

// Any thread: `f` runs at once when called on the thread of `context`; from another thread it is
// posted as PostToThreadOf does, unless `detached` is set (then it is dropped).
template <class F>
void RunOnThreadOf(const QObject* context, const std::atomic<bool>& detached, F&& f)
{
    if (QThread::currentThread() == context->thread()) {
        f();
        return;
    }
    if (!detached.load())
        PostToThreadOf(context, std::forward<F>(f));
}

// Any thread: runs `f` on the thread of `context` and returns its result; from another thread the
// caller blocks until it has run there. Result{} when `context` went away before it ran.
template <class F>
auto CallOnThreadOf(const QObject* context, F&& f) -> std::invoke_result_t<F>
{
    using Result = std::invoke_result_t<F>;
    if (QThread::currentThread() == context->thread())
        return f();
    if constexpr (std::is_void_v<Result>) {
        detail::RunAcross(context, f);
    } else {
        std::optional<Result> result = detail::CallAcross(context, f);
        return result ? std::move(*result) : Result{};
    }
}

// As above, with `fallback` as the answer when `context` went away before `f` ran.
template <class F, class R>
auto CallOnThreadOf(const QObject* context, F&& f, R fallback) -> std::invoke_result_t<F>
{
    if (QThread::currentThread() == context->thread())
        return f();
    auto result = detail::CallAcross(context, f);
    return result ? std::move(*result) : std::invoke_result_t<F>(std::move(fallback));
}

// As CallOnThreadOf, but once `detached` is set a caller on another thread gets Result{} at once
// (a view that has stopped serving a loader it no longer waits for).
template <class F>
auto CallOnThreadOf(const QObject* context, const std::atomic<bool>& detached, F&& f)
    -> std::invoke_result_t<F>
{
    using Result = std::invoke_result_t<F>;
    if (QThread::currentThread() != context->thread() && detached.load()) {
        if constexpr (std::is_void_v<Result>)
            return;
        else
            return Result{};
    }
    return CallOnThreadOf(context, std::forward<F>(f));
}

// The GUI thread, first thing in an application-wide event filter: such a filter sees the events
// workers hand over before their receiver does, so it tells ThreadSanitizer the same as the
// receiver does before it looks at the event.
inline void SeeEventFromAnyThread(const QEvent* event)
{
    detail::TakeOver(event);
}

// The one way to make a worker thread: `work` runs on it once started; its end is seen by
// JoinThread and WaitForThread.
template <class F>
QThread* MakeThread(F&& work)
{
    return QThread::create([work = std::forward<F>(work)]() mutable {
        work();
        detail::HandOver(QThread::currentThread());
    });
}

// Waits for a thread made by MakeThread that never waits for the caller (or has finished).
inline void JoinThread(QThread* thread)
{
    thread->wait();
    detail::TakeOver(thread);
}

// The GUI thread: waits until `thread` has finished, serving meanwhile what it hands over (and
// every other event but user input) in a local event loop. A thread never started counts as
// finished.
inline void WaitForThread(QThread* thread)
{
    if (thread->isRunning()) {
        QEventLoop loop;
        QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
        // isFinished() is already true while `finished` is being emitted, so no end is missed.
        if (!thread->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    JoinThread(thread);
}

}  // namespace platform
