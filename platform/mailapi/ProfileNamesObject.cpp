#include "platform/mailapi/ProfileNamesObject.h"

#include "platform/dispatch/DispatchFailure.h"

namespace platform::mailapi {

Variant ProfileNamesObject::Call(DISPID dispid, WORD kind, const std::vector<Variant>& args)
{
    if (dispid == 0x60020000 && IsGet(kind))
        return Variant::FromInt(static_cast<int>(m_names.size()));
    if (dispid == 0x60020002) {
        const int position = Arg(args, 0).ToInt();
        if (position < 1 || position > m_names.size())
            throw dispatch::DispatchFailure(
                QStringLiteral("The profile position %1 is out of range.").arg(position));
        return Variant::FromText(m_names[position - 1]);
    }
    NotFound();
}

}  // namespace platform::mailapi
