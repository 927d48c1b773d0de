#pragma once
// The one place where a back-end's failure becomes the caller's exception: a DispatchFailure
// with a description raises COleDispatchException, one without raises COleException with its
// code, and anything else a back-end throws raises COleException(E_FAIL).
#include "platform/dispatch/DispObject.h"

namespace platform::dispatch {

Variant InvokeGuarded(DispObject& object, DISPID dispid, WORD kind,
                      const std::vector<Variant>& args);

// Converts a result to the wanted type with the same translation of failures.
Variant ConvertGuarded(const Variant& value, VARTYPE wanted);

}  // namespace platform::dispatch
