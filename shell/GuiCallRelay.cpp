#include "shell/GuiCallRelay.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace shell {

GuiCallRelay::GuiCallRelay() = default;

GuiCallRelay& GuiCallRelay::Instance()
{
    // Never deleted: workers may post until the very end of the process.
    static GuiCallRelay* relay = new GuiCallRelay;
    return *relay;
}

void GuiCallRelay::Post(std::function<void()> call)
{
    std::lock_guard guard(m_lock);
    const bool wake = m_calls.empty();
    m_calls.push_back(std::move(call));
    m_posted.notify_all();
    // One queued Drain serves every call posted before it runs. Posted under the lock, so a
    // Drain that finds the queue empty cannot overtake the call it was posted for.
    if (wake)
        QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
}

void GuiCallRelay::Drain()
{
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard guard(m_lock);
        calls.swap(m_calls);
    }
    for (std::function<void()>& call : calls)
        call();
}

void GuiCallRelay::DrainOrWait(std::chrono::milliseconds timeout)
{
    {
        std::unique_lock wait(m_lock);
        m_posted.wait_for(wait, timeout, [this] { return !m_calls.empty(); });
    }
    Drain();
}

}  // namespace shell
