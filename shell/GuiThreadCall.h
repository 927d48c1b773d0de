#pragma once
// Runs a function on the GUI thread and hands its result back: directly when called on the GUI
// thread, else through GuiCallRelay::Call, which blocks the caller until the GUI thread has run
// it. The GUI thread must keep its event loop running (a modal dialog or a local event loop)
// while another thread calls; it must never block in a join meanwhile.
#include "shell/GuiCallRelay.h"

#include <QThread>

#include <type_traits>
#include <utility>

namespace shell {

template <class F>
auto CallOnThreadOf(QObject* context, F&& f) -> std::invoke_result_t<F>
{
    if (QThread::currentThread() == context->thread())
        return f();
    return GuiCallRelay::Instance().Call(std::forward<F>(f));
}

}  // namespace shell
