/*
 * Keeps values by integer property tag: the add method stores them, and Property hands them back.
 */
#include "platform/mailapi/PropertyBagObject.h"

#include "platform/mailapi/DispatchIds.h"
#include "platform/mailapi/MailApiLock.h"

namespace platform::mailapi {

using namespace dispid;

Variant PropertyBagObject::Property(int tag) const
{
    std::lock_guard lock(MailApiLock());
    auto it = m_properties.find(tag);
    // A tag that was never added gives an empty Variant.
    return it == m_properties.end() ? Variant() : it->second;
}

Variant PropertyBagObject::Call(DISPID dispid, WORD kind, const std::vector<Variant>& args)
{
    if (dispid != kPropertyBagAdd || !IsMethod(kind))
        NotFound();
    // Adding a tag again replaces its earlier value.
    m_properties[Arg(args, 0).ToInt()] = Arg(args, 1);
    return {};
}

}  // namespace platform::mailapi
