#pragma once
// Base of every mail-library object: takes the library's lock for the call, announces it to the
// call hook of the library that made it and hands it to Call. An unknown DISPID or kind fails
// with DISP_E_MEMBERNOTFOUND. Every object made by a call gets the same library seams.
#include "platform/dispatch/DispObject.h"
#include "platform/mailapi/MailLibraryOptions.h"

#include <memory>

namespace platform::mailapi {

class MailObject : public DispObject {
public:
    // `library`: the seams of the library that made the object (none: no seams).
    explicit MailObject(std::shared_ptr<const MailLibraryOptions> library)
        : m_library(library ? std::move(library) : std::make_shared<const MailLibraryOptions>())
    {
    }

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

    // The seams of the library this object came from, for the objects it makes.
    const std::shared_ptr<const MailLibraryOptions>& Library() const { return m_library; }

private:
    std::shared_ptr<const MailLibraryOptions> m_library;  // never null
};

}  // namespace platform::mailapi
