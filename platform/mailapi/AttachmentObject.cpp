#include "platform/mailapi/AttachmentObject.h"

namespace platform::mailapi {

Variant AttachmentObject::CallOpen(DISPID dispid, WORD kind, const std::vector<Variant>& args)
{
    if (dispid == 11 && IsMethod(kind)) {
        m_attachment->SaveTo(Arg(args, 0).ToText());
        return {};
    }
    if (dispid == 104 && IsGet(kind))
        return Variant::FromText(m_attachment->FileName());
    NotFound();
}

}  // namespace platform::mailapi
