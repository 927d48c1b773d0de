/*
 * Creates the held object through a factory and makes calls on it. InvokeHelper asks Result for a
 * value already converted to the wanted type, then writes it through the typed pointer. Result
 * makes the call through InvokeGuarded and the conversion through ConvertGuarded, so every failure
 * leaves as a CException.
 */
#include "platform/dispatch/COleDispatchDriver.h"

#include "platform/dispatch/DispatchFactory.h"
#include "platform/dispatch/InvokeGuarded.h"

BOOL COleDispatchDriver::CreateDispatch(const platform::dispatch::DispatchFactory& factory,
                                        const QString& progId, COleException* error)
{
    // Emptied first, so a failed creation leaves the driver empty.
    m_lpDispatch.reset();
    SCODE code = S_OK;
    DispPtr object = factory.Create(progId, &code);
    if (object == nullptr) {
        if (error != nullptr)
            error->m_sc = code == S_OK ? E_FAIL : code;
        return 0;
    }
    m_lpDispatch = std::move(object);
    return 1;
}

Variant COleDispatchDriver::Result(DISPID dispid, WORD kind, VARTYPE wanted,
                                   const std::vector<Variant>& args)
{
    if (m_lpDispatch == nullptr)
        return {};
    // Keep the object alive for the call even if the call replaces this driver's object.
    const DispPtr object = m_lpDispatch;
    const Variant result = platform::dispatch::InvokeGuarded(*object, dispid, kind, args);
    if (wanted == VT_EMPTY)
        return result;
    return platform::dispatch::ConvertGuarded(result, wanted);
}

void COleDispatchDriver::InvokeHelper(DISPID dispid, WORD kind, VARTYPE vtRet, void* pvRet,
                                      const std::vector<Variant>& args)
{
    if (m_lpDispatch == nullptr)
        return;
    // With VT_EMPTY or no pointer, the call still runs, but nothing is converted or written.
    const bool wanted = vtRet != VT_EMPTY && pvRet != nullptr;
    const Variant value = Result(dispid, kind, wanted ? vtRet : VT_EMPTY, args);
    if (!wanted)
        return;
    switch (vtRet) {
    case VT_BSTR:
        *static_cast<QString*>(pvRet) = value.ToText();
        break;
    case VT_I4:
        *static_cast<int*>(pvRet) = value.ToInt();
        break;
    case VT_BOOL:
        *static_cast<BOOL*>(pvRet) = value.ToBool() ? 1 : 0;
        break;
    case VT_DATE:
        *static_cast<DATE*>(pvRet) = value.ToDate();
        break;
    case VT_DISPATCH:
        static_cast<COleDispatchDriver*>(pvRet)->AttachDispatch(value.ToObject());
        break;
    default:
        // The call has already run when this throws; only these five types have a pointer form.
        throw COleException(DISP_E_TYPEMISMATCH);
    }
}
