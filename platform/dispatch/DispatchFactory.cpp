/*
 * Keeps ProgID-to-factory entries under one mutex, keyed in lower case. Create copies the factory
 * out under the lock, runs it outside the lock and turns a throw or a null object into a code.
 */
#include "platform/dispatch/DispatchFactory.h"

#include "platform/dispatch/DispatchFailure.h"

namespace platform::dispatch {

Factory DispatchFactory::Register(const QString& progId, Factory factory)
{
    std::lock_guard lock(m_lock);
    const QString key = progId.toLower();
    Factory previous;
    auto it = m_factories.find(key);
    if (it != m_factories.end()) {
        previous = std::move(it->second);
        // Erased rather than assigned over, so an empty factory leaves no entry behind.
        m_factories.erase(it);
    }
    if (factory)
        m_factories.emplace(key, std::move(factory));
    return previous;
}

DispPtr DispatchFactory::Create(const QString& progId, SCODE* code) const
{
    Factory factory;
    {
        std::lock_guard lock(m_lock);
        auto it = m_factories.find(progId.toLower());
        if (it != m_factories.end())
            factory = it->second;
    }
    SCODE result = REGDB_E_CLASSNOTREG;
    DispPtr object;
    if (factory) {
        try {
            object = factory();
            result = object ? S_OK : E_FAIL;
        } catch (const DispatchFailure& failure) {
            result = failure.Code();
        } catch (...) {
            result = E_FAIL;
        }
    }
    if (code != nullptr)
        *code = result;
    return object;
}

}  // namespace platform::dispatch
