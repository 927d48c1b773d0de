#include "platform/dispatch/DispatchFactory.h"

#include "platform/dispatch/DispatchFailure.h"

#include <map>
#include <mutex>

namespace platform::dispatch {

namespace {

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

std::map<QString, Factory>& Factories()
{
    static std::map<QString, Factory> factories;
    return factories;
}

}  // namespace

Factory DispatchFactory::Register(const QString& progId, Factory factory)
{
    std::lock_guard lock(Lock());
    const QString key = progId.toLower();
    Factory previous;
    auto it = Factories().find(key);
    if (it != Factories().end()) {
        previous = std::move(it->second);
        Factories().erase(it);
    }
    if (factory)
        Factories().emplace(key, std::move(factory));
    return previous;
}

DispPtr DispatchFactory::Create(const QString& progId, SCODE* code)
{
    Factory factory;
    {
        std::lock_guard lock(Lock());
        auto it = Factories().find(progId.toLower());
        if (it != Factories().end())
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
