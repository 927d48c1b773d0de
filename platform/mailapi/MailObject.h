#pragma once
// Base of every mail-library object: takes the library's lock for the call, announces it to the
// CallInjector and hands it to Call. An unknown DISPID or kind fails with DISP_E_MEMBERNOTFOUND.
#include "platform/dispatch/DispObject.h"

namespace platform::mailapi {

class MailObject : public DispObject {
public:
    Variant Invoke(DISPID dispid, WORD kind, const std::vector<Variant>& args) final;

protected:
    virtual QString Kind() const = 0;
    virtual Variant Call(DISPID dispid, WORD kind, const std::vector<Variant>& args) = 0;

    [[noreturn]] static void NotFound();
    // The argument at `index`, or an empty value when the caller passed fewer.
    static Variant Arg(const std::vector<Variant>& args, std::size_t index);
    static bool IsGet(WORD kind) { return (kind & DISPATCH_PROPERTYGET) != 0; }
    static bool IsMethod(WORD kind) { return (kind & DISPATCH_METHOD) != 0; }
    static bool IsPut(WORD kind) { return (kind & DISPATCH_PROPERTYPUT) != 0; }
};

}  // namespace platform::mailapi
