#pragma once
// A registry of creatable objects: a ProgID names a factory. Whoever creates objects by ProgID
// holds one (the mail library makes one with its objects, platform::mailapi::MailLibrary; a test
// makes its own) and hands it to COleDispatchDriver::CreateDispatch. Thread-safe.
#include "platform/dispatch/DispObject.h"

#include <functional>
#include <map>
#include <mutex>

namespace platform::dispatch {

using Factory = std::function<DispPtr()>;

class DispatchFactory {
public:
    DispatchFactory() = default;
    DispatchFactory(const DispatchFactory&) = delete;
    DispatchFactory& operator=(const DispatchFactory&) = delete;

    // Registers (or replaces) the factory of `progId`; returns the one it replaced. An empty
    // factory removes the entry. ProgIDs compare without regard to case.
    Factory Register(const QString& progId, Factory factory);
    // Makes a new object. None, with REGDB_E_CLASSNOTREG in `code` for an unknown ProgID or the
    // failure's code when the factory throws or gives none.
    DispPtr Create(const QString& progId, SCODE* code = nullptr) const;

private:
    mutable std::mutex m_lock;
    std::map<QString, Factory> m_factories;  // guarded by m_lock; keys in lower case
};

}  // namespace platform::dispatch
