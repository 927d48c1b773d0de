#pragma once
// The registry of creatable objects: a ProgID names a factory. The mail library registers its
// objects here (platform::mailapi::RegisterMailLibrary); tests may put their own in place.
// Thread-safe.
#include "platform/dispatch/DispObject.h"

#include <functional>

namespace platform::dispatch {

using Factory = std::function<DispPtr()>;

class DispatchFactory {
public:
    // Registers (or replaces) the factory of `progId`; returns the one it replaced. An empty
    // factory removes the entry. ProgIDs compare without regard to case.
    static Factory Register(const QString& progId, Factory factory);
    // Makes a new object. None, with REGDB_E_CLASSNOTREG in `code` for an unknown ProgID or the
    // failure's code when the factory throws or gives none.
    static DispPtr Create(const QString& progId, SCODE* code = nullptr);
};

}  // namespace platform::dispatch
