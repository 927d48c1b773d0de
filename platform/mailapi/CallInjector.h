#pragma once
// A seam for tests: every call into a mail-library object is announced here first, with the
// object's kind ("Session", "Folder", "Item", ...), the DISPID, the call kind and the arguments.
// A hook may record the call, set a flag, or throw platform::dispatch::DispatchFailure to make
// the call fail there (with a description: the library reports an error; without: any other
// failure). No hook is installed outside tests.
#include "platform/dispatch/Variant.h"

#include <functional>
#include <vector>

namespace platform::mailapi {

struct CallRecord {
    QString object;
    DISPID dispid = 0;
    WORD kind = 0;
    std::vector<Variant> args;
};

using CallHook = std::function<void(const CallRecord&)>;

class CallInjector {
public:
    // Installs `hook` (empty: none); returns the one it replaced. Thread-safe.
    static CallHook SetHook(CallHook hook);
    static void Notify(const CallRecord& call);
};

}  // namespace platform::mailapi
