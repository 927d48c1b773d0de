#pragma once
// An object reached late-bound: every operation is a DISPID and a kind (method, property read,
// property write) with arguments in order. Back-ends derive from it; callers reach it through
// COleDispatchDriver. Invoke throws platform::dispatch::DispatchFailure (or anything else, which
// counts as E_FAIL); InvokeGuarded is where that becomes the caller's exception.
#include "platform/dispatch/Variant.h"

#include <vector>

class DispObject {
public:
    virtual ~DispObject();
    // A property write passes the new value as the one argument. The result is empty for
    // operations without one; an object result may hold none.
    virtual Variant Invoke(DISPID dispid, WORD kind, const std::vector<Variant>& args) = 0;
};
