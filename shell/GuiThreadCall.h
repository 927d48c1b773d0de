#pragma once
// Runs a function on the thread of a Qt object and hands its result back. On that thread the
// call is direct; from any other thread it is a blocking queued call, so the caller waits until
// the object's thread has run it. The object's thread must keep its event loop running (a modal
// dialog or a local event loop) while another thread calls; it must never block in a join.
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <type_traits>
#include <utility>

namespace shell {

template <class F>
auto CallOnThreadOf(QObject* context, F&& f) -> std::invoke_result_t<F>
{
    using Result = std::invoke_result_t<F>;
    if (QThread::currentThread() == context->thread())
        return f();
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(context, std::forward<F>(f), Qt::BlockingQueuedConnection);
    } else {
        Result result{};
        QMetaObject::invokeMethod(context, std::forward<F>(f), Qt::BlockingQueuedConnection,
                                  &result);
        return result;
    }
}

}  // namespace shell
