#pragma once
// The one way work is handed to the GUI thread: Qt's queued invocation on a context object that
// lives there (QMetaObject::invokeMethod with Qt::QueuedConnection, or Qt::BlockingQueuedConnection
// where the caller needs the result). A worker never touches a widget itself.
//
// - Order: everything one thread hands over reaches the GUI thread in the order handed over,
//   whatever the context object (one event queue per receiving thread). So the last batch of
//   rows a loader posts is always in the list before the wait dialog's close it posts after.
// - A hand-over whose context object is destroyed before it runs is dropped; a caller waiting
//   for it then gets an empty result (Result{}) or the fallback it named.
// - The GUI thread must keep serving events while a worker may call it: a modal dialog or a
//   local event loop (WaitForThread), never a blocking join.
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>
#include <optional>
#include <type_traits>
#include <utility>

namespace shell {
namespace detail {

template <class F>
auto CallAcross(const QObject* context, F& f) -> std::optional<std::invoke_result_t<F>>
{
    using Result = std::invoke_result_t<F>;
    std::optional<Result> result;
    QMetaObject::invokeMethod(
        const_cast<QObject*>(context), [&] { result.emplace(f()); }, Qt::BlockingQueuedConnection);
    return result;
}

}  // namespace detail

// Any thread: `f` runs later on the thread of `context`, from its event loop, even when called
// on that thread. Dropped when `context` is destroyed first.
template <class F>
void PostToThreadOf(const QObject* context, F&& f)
{
    QMetaObject::invokeMethod(const_cast<QObject*>(context), std::forward<F>(f),
                              Qt::QueuedConnection);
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
        QMetaObject::invokeMethod(const_cast<QObject*>(context), [&f] { f(); },
                                  Qt::BlockingQueuedConnection);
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
    thread->wait();
}

}  // namespace shell
