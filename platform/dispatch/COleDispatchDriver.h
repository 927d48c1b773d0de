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
// A driver is not locked: the objects behind it serialise their own calls.
#include "platform/dispatch/COleException.h"
#include "platform/dispatch/DispObject.h"

#include <vector>

class COleDispatchDriver {
public:
    COleDispatchDriver() = default;
    explicit COleDispatchDriver(DispPtr object) : m_lpDispatch(std::move(object)) {}

    // Creates the object registered under `progId` (see platform::dispatch::DispatchFactory).
    // TRUE with the object held; FALSE with the driver empty and the code in `error` when one
    // is given. Never throws.
    BOOL CreateDispatch(const QString& progId, COleException* error = nullptr);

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

    DispPtr m_lpDispatch;
};
