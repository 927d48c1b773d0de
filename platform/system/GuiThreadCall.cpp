#include "platform/system/GuiThreadCall.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace platform::detail {

void HandOver([[maybe_unused]] const void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(token));
#endif
}

void TakeOver([[maybe_unused]] const void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(token));
#endif
}

namespace {

const QEvent::Type kHandOverType = static_cast<QEvent::Type>(QEvent::registerEventType());

// One hand-over. Made on the sending thread and deleted on the receiving one, after it ran or
// was dropped. ThreadSanitizer does not see into Qt's queue: the event's address stands for it
// (HandOver when posted, TakeOver when received).
class HandOverEvent : public QEvent {
public:
    HandOverEvent(const QObject* context, std::function<void()> work, std::function<void()> done)
        : QEvent(kHandOverType),
          m_context(const_cast<QObject*>(context)),
          m_work(std::move(work)),
          m_done(std::move(done))
    {
    }
    ~HandOverEvent() override
    {
        if (m_done)
            m_done();
    }
    HandOverEvent(const HandOverEvent&) = delete;
    HandOverEvent& operator=(const HandOverEvent&) = delete;

    void Run()
    {
        if (m_context)
            m_work();
    }

private:
    QPointer<QObject> m_context;
    std::function<void()> m_work;
    std::function<void()> m_done;
};

// Runs the hand-overs on the GUI thread, in the order they were posted.
class HandOverReceiver : public QObject {
public:
    HandOverReceiver() { moveToThread(QCoreApplication::instance()->thread()); }
    bool event(QEvent* event) override
    {
        TakeOver(event);  // before the first look at it
        if (event->type() != kHandOverType)
            return QObject::event(event);
        static_cast<HandOverEvent*>(event)->Run();
        return true;
    }
};

HandOverReceiver& Receiver()
{
    // The process's one hand-off to its GUI thread. Never deleted: workers may hand over until
    // the very end of the process.
    static HandOverReceiver* receiver = new HandOverReceiver;
    return *receiver;
}

}  // namespace

void PostWork(const QObject* context, std::function<void()> work, std::function<void()> done)
{
    Q_ASSERT(context->thread() == QCoreApplication::instance()->thread());
    auto* event = new HandOverEvent(context, std::move(work), std::move(done));
    HandOver(event);
    QCoreApplication::postEvent(&Receiver(), event);
}

}  // namespace platform::detail
