#pragma once
// Holds one late-bound object (or none) and makes calls on it by DISPID.
//
// Rules callers rely on:
// - copying or assigning a driver shares the object; the last holder releases it;
// - a call on an empty driver does nothing: no call, no exception, and the result variable
//   keeps the value it had (callers preset it: empty text, 0, or none);
// - a failed call raises COleDispatchException (the library's description) or COleException
//   (a failure code); a result of another type is converted to the wanted one, and a failed
//   conversion raises COleException;
// - an object result is handed over in a driver: none empties the receiving driver.
//
// Result pointers by type: VT_BSTR QString*, VT_I4 int*, VT_BOOL BOOL* (exactly 1 or 0),
// VT_DATE DATE*, VT_DISPATCH COleDispatchDriver*, VT_EMPTY nullptr (no result wanted).
//
// The typed reads (GetText, GetInt, GetBool, GetDate, GetObject: property gets) and calls (Call,
// CallText, CallInt, CallObject: method calls) return the result instead: the same conversions
// and failures, and on an empty driver no call and the empty value ("", 0, FALSE, 0.0, no object).
// A driver is not locked: the objects behind it serialise their own calls.
#include "platform/dispatch/COleException.h"
#include "platform/dispatch/DispObject.h"

#include <vector>

namespace platform::dispatch {
class DispatchFactory;
}

class COleDispatchDriver {
public:
    COleDispatchDriver() = default;
    explicit COleDispatchDriver(DispPtr object) : m_lpDispatch(std::move(object)) {}

    // Creates the object `factory` registers under `progId`. TRUE with the object held; FALSE
    // with the driver empty and the code in `error` when one is given. Never throws.
    BOOL CreateDispatch(const platform::dispatch::DispatchFactory& factory, const QString& progId,
                        COleException* error = nullptr);

    void AttachDispatch(DispPtr object) { m_lpDispatch = std::move(object); }
    void ReleaseDispatch() { m_lpDispatch.reset(); }
    DispPtr DetachDispatch() { return std::move(m_lpDispatch); }
    bool IsEmpty() const { return m_lpDispatch == nullptr; }
    const DispPtr& Object() const { return m_lpDispatch; }

    void InvokeHelper(DISPID dispid, WORD kind, VARTYPE vtRet, void* pvRet,
                      const std::vector<Variant>& args = {});
    void GetProperty(DISPID dispid, VARTYPE vtProp, void* pvProp)
    {
        InvokeHelper(dispid, DISPATCH_PROPERTYGET, vtProp, pvProp);
    }
    void SetProperty(DISPID dispid, const Variant& value)
    {
        InvokeHelper(dispid, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, {value});
    }

    QString GetText(DISPID dispid)
    {
        return Result(dispid, DISPATCH_PROPERTYGET, VT_BSTR).ToText();
    }
    int GetInt(DISPID dispid) { return Result(dispid, DISPATCH_PROPERTYGET, VT_I4).ToInt(); }
    BOOL GetBool(DISPID dispid)
    {
        return Result(dispid, DISPATCH_PROPERTYGET, VT_BOOL).ToBool() ? 1 : 0;
    }
    DATE GetDate(DISPID dispid) { return Result(dispid, DISPATCH_PROPERTYGET, VT_DATE).ToDate(); }
    // `args`: the index of an indexed property.
    COleDispatchDriver GetObject(DISPID dispid, const std::vector<Variant>& args = {})
    {
        return COleDispatchDriver(
            Result(dispid, DISPATCH_PROPERTYGET, VT_DISPATCH, args).ToObject());
    }

    void Call(DISPID dispid, const std::vector<Variant>& args = {})
    {
        Result(dispid, DISPATCH_METHOD, VT_EMPTY, args);
    }
    QString CallText(DISPID dispid, const std::vector<Variant>& args = {})
    {
        return Result(dispid, DISPATCH_METHOD, VT_BSTR, args).ToText();
    }
    int CallInt(DISPID dispid, const std::vector<Variant>& args = {})
    {
        return Result(dispid, DISPATCH_METHOD, VT_I4, args).ToInt();
    }
    COleDispatchDriver CallObject(DISPID dispid, const std::vector<Variant>& args = {})
    {
        return COleDispatchDriver(Result(dispid, DISPATCH_METHOD, VT_DISPATCH, args).ToObject());
    }

    DispPtr m_lpDispatch;

private:
    // The result of one call converted to `wanted` (VT_EMPTY: as it came); the empty value,
    // without a call, when the driver is empty.
    Variant Result(DISPID dispid, WORD kind, VARTYPE wanted, const std::vector<Variant>& args = {});
};
