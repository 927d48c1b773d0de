/*
 * Serves a fixed list of profile names, taken when the object is built, by count and by position
 * from 1.
 */
#include "platform/mailapi/ProfileNamesObject.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/DispatchIds.h"

namespace platform::mailapi {

using namespace dispid;

Variant ProfileNamesObject::Call(DISPID dispid, WORD kind, const std::vector<Variant>& args)
{
    if (dispid == kNamesCount && IsGet(kind))
        return Variant::FromInt(static_cast<int>(m_names.size()));
    if (dispid == kNamesItem) {
        const int position = Arg(args, 0).ToInt();
        // Positions outside 1..size throw instead of indexing the list; position 1 gives the first
        // name.
        if (position < 1 || position > m_names.size())
            throw dispatch::DispatchFailure(
                QStringLiteral("The profile position %1 is out of range.").arg(position));
        return Variant::FromText(m_names[position - 1]);
    }
    NotFound();
}

}  // namespace platform::mailapi
