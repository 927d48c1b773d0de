/*
 * Lets late-bound callers count a folder's items and fetch one by position, counting from 1,
 * wrapped in a new item object on the same store.
 */
#include "platform/mailapi/ItemCollectionObject.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/DispatchIds.h"
#include "platform/mailapi/ItemObject.h"

namespace platform::mailapi {

using namespace dispid;

Variant ItemCollectionObject::CallOpen(DISPID dispid, WORD kind, const std::vector<Variant>& args)
{
    if (dispid == kItemsCount && IsGet(kind))
        return Variant::FromInt(m_folder->MessageCount());
    // Any call kind is answered here. A position outside 1 to the count throws rather than
    // returning none: with 3 items, 3 gives Message(2) and 4 fails.
    if (dispid == kItemsItem) {
        const int position = Arg(args, 0).ToInt();
        if (position < 1 || position > m_folder->MessageCount())
            throw dispatch::DispatchFailure(
                QStringLiteral("The item position %1 is out of range.").arg(position));
        return Variant::FromObject(
            std::make_shared<ItemObject>(Library(), m_store, m_folder->Message(position - 1)));
    }
    NotFound();
}

}  // namespace platform::mailapi
