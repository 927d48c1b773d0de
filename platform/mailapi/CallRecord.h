#pragma once
// A call into a mail-library object as its library's call hook sees it (MailLibraryOptions): the
// object's kind ("Session", "Folder", "Item", ...), the DISPID, the call kind and the arguments.
// The creation of an object by its ProgID is announced too: the ProgID ("ProfMan.Profiles", ...)
// as the object, DISPID 0 and call kind 0.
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

// Announced every call before it is made. It may record the call, set a flag, or throw
// platform::dispatch::DispatchFailure to make the call fail there (with a description: the
// library reports an error; without: any other failure; a creation fails with the failure's
// code, REGDB_E_CLASSNOTREG for a library that is not installed).
using CallHook = std::function<void(const CallRecord&)>;

}  // namespace platform::mailapi
