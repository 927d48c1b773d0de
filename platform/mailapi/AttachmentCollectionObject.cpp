#include "platform/mailapi/AttachmentCollectionObject.h"

#include "platform/mailapi/AttachmentObject.h"

namespace platform::mailapi {

namespace {
constexpr DISPID kFirst = 0x6002000B;
constexpr DISPID kNext = 0x6002000D;
}  // namespace

Variant AttachmentCollectionObject::At(int index)
{
    if (index < 0 || index >= m_message->AttachmentCount())
        return Variant::FromObject(nullptr);
    return Variant::FromObject(
        std::make_shared<AttachmentObject>(Library(), m_store, m_message->Attachment(index)));
}

Variant AttachmentCollectionObject::CallOpen(DISPID dispid, WORD kind, const std::vector<Variant>&)
{
    if (dispid == 80 && IsGet(kind))
        return Variant::FromInt(m_message->AttachmentCount());
    if (dispid == kFirst && IsMethod(kind)) {
        m_cursor = 0;
        return At(m_cursor);
    }
    if (dispid == kNext && IsMethod(kind))
        return At(++m_cursor);
    NotFound();
}

}  // namespace platform::mailapi
