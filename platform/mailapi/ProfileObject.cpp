#include "platform/mailapi/ProfileObject.h"

#include "platform/mailapi/ServiceCollectionObject.h"

namespace platform::mailapi {

Variant ProfileObject::Call(DISPID dispid, WORD kind, const std::vector<Variant>&)
{
    if (dispid == 1 && IsGet(kind))
        return Variant::FromText(m_name);
    if (dispid == 5 && IsGet(kind))
        return Variant::FromObject(std::make_shared<ServiceCollectionObject>(Library(), m_name));
    NotFound();
}

}  // namespace platform::mailapi
