/*
 * Lets late-bound callers count an item's attachments and walk them with First and Next, which
 * share one cursor; each step wraps the attachment at that position in a new attachment object.
 */
#include "platform/mailapi/AttachmentCollectionObject.h"

#include "platform/mailapi/AttachmentObject.h"
#include "platform/mailapi/DispatchIds.h"

namespace platform::mailapi {

using namespace dispid;

// A position outside the attachments, such as one past the last, gives an empty object instead of
// failing, and that is what ends a walk.
Variant AttachmentCollectionObject::At(int index)
{
    if (index < 0 || index >= m_message->AttachmentCount())
        return Variant::FromObject(nullptr);
    return Variant::FromObject(
        std::make_shared<AttachmentObject>(Library(), m_store, m_message->Attachment(index)));
}

Variant AttachmentCollectionObject::CallOpen(DISPID dispid, WORD kind, const std::vector<Variant>&)
{
    if (dispid == kAttachmentsCount && IsGet(kind))
        return Variant::FromInt(m_message->AttachmentCount());
    if (dispid == kAttachmentsFirst && IsMethod(kind)) {
        m_cursor = 0;
        return At(m_cursor);
    }
    if (dispid == kAttachmentsNext && IsMethod(kind))
        return At(++m_cursor);
    NotFound();
}

}  // namespace platform::mailapi
