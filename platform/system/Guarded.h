#pragma once
// A value shared between threads; every access takes the lock.
#include <mutex>
#include <utility>

namespace platform {

template <class T>
class Guarded {
public:
    T Get() const
    {
        std::lock_guard lock(m_lock);
        return m_value;
    }
    void Set(T value)
    {
        std::lock_guard lock(m_lock);
        m_value = std::move(value);
    }
    template <class F>
    auto With(F&& f)
    {
        std::lock_guard lock(m_lock);
        return f(m_value);
    }

private:
    mutable std::mutex m_lock;
    T m_value{};
};

}  // namespace platform
