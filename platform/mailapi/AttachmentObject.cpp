/*
 * Answers calls on one attachment: saving it to a path, reading its file name, and wrapping the
 * item it embeds as an item object bound to the same store.
 */
#include "platform/mailapi/AttachmentObject.h"

#include "platform/mailapi/DispatchIds.h"
#include "platform/mailapi/ItemObject.h"

namespace platform::mailapi {

using namespace dispid;

Variant AttachmentObject::CallOpen(DISPID dispid, WORD kind, const std::vector<Variant>& args)
{
    if (dispid == kAttachmentSave && IsMethod(kind)) {
        m_attachment->SaveTo(Arg(args, 0).ToText());
        return {};
    }
    if (dispid == kAttachmentFileName && IsGet(kind))
        return Variant::FromText(m_attachment->FileName());
    if (dispid == kAttachmentItem && IsGet(kind)) {
        std::shared_ptr<MessageSource> item = m_attachment->AttachedItem();
        // A file attachment has no attached item, so the read gives an empty object rather than
        // failing.
        if (item == nullptr)
            return Variant::FromObject(nullptr);
        return Variant::FromObject(
            std::make_shared<ItemObject>(Library(), m_store, std::move(item)));
    }
    NotFound();
}

}  // namespace platform::mailapi
