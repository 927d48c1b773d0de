/*
 * Runs a back-end call or a conversion inside one translator, so both raise only
 * COleDispatchException or COleException.
 */
#include "platform/dispatch/InvokeGuarded.h"

#include "platform/dispatch/COleDispatchException.h"
#include "platform/dispatch/COleException.h"
#include "platform/dispatch/DispatchFailure.h"

namespace platform::dispatch {

namespace {

template <class F>
Variant Translate(F&& call)
{
    try {
        return call();
    } catch (const DispatchFailure& failure) {
        if (failure.HasDescription())
            throw COleDispatchException(failure.Description(), failure.Code());
        throw COleException(failure.Code());
    } catch (const CException&) {
        throw;
    } catch (...) {
        throw COleException(E_FAIL);
    }
}

}  // namespace

Variant InvokeGuarded(DispObject& object, DISPID dispid, WORD kind,
                      const std::vector<Variant>& args)
{
    return Translate([&] { return object.Invoke(dispid, kind, args); });
}

Variant ConvertGuarded(const Variant& value, VARTYPE wanted)
{
    return Translate([&] {
        // Variant's To* methods throw DispatchFailure(DISP_E_TYPEMISMATCH) when a value cannot
        // convert, and it leaves here as COleException; text "abc" wanted as VT_I4 is one such
        // case.
        switch (wanted) {
        case VT_BSTR:
            return Variant::FromText(value.ToText());
        case VT_I4:
            return Variant::FromInt(value.ToInt());
        case VT_BOOL:
            return Variant::FromBool(value.ToBool());
        case VT_DATE:
            return Variant::FromDate(value.ToDate());
        case VT_DISPATCH:
            return Variant::FromObject(value.ToObject());
        default:
            // VT_EMPTY, VT_VARIANT and any other type keep the value as it came.
            return value;
        }
    });
}

}  // namespace platform::dispatch
