/*
 * Wraps an atomic int so that each real change of value emits Changed on the object's thread.
 */
#include "shell/ShownValue.h"

#include "platform/system/GuiThreadCall.h"

namespace shell {

ShownValue::ShownValue(int initial) : m_value(initial)
{
}

ShownValue::~ShownValue() = default;

void ShownValue::store(int value)
{
    // exchange returns the old value, so storing the current value again announces nothing.
    if (m_value.exchange(value) != value)
        Announce();
}

ShownValue& ShownValue::operator=(int value)
{
    store(value);
    return *this;
}

bool ShownValue::compare_exchange_strong(int& expected, int desired)
{
    const int before = expected;
    if (!m_value.compare_exchange_strong(expected, desired))
        return false;
    // On success `before` was the old value, so swapping a value for itself emits nothing.
    if (before != desired)
        Announce();
    return true;
}

void ShownValue::Announce()
{
    // thread() is the thread the object lives on, which is the one it was made on.
    if (QThread::currentThread() == thread())
        emit Changed();
    else
        platform::PostToThreadOf(this, [this] { emit Changed(); });
}

}  // namespace shell
