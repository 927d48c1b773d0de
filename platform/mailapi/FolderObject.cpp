#include "platform/mailapi/FolderObject.h"

#include "platform/mailapi/FolderCollectionObject.h"
#include "platform/mailapi/ItemCollectionObject.h"

namespace platform::mailapi {

Variant FolderObject::CallOpen(DISPID dispid, WORD kind, const std::vector<Variant>&)
{
    if (!IsGet(kind))
        NotFound();
    switch (dispid) {
    case 0: return Variant::FromText(m_folder->Name());
    case 17: return Variant::FromObject(std::make_shared<ItemCollectionObject>(Library(), m_store, m_folder));
    case 18:
        return Variant::FromObject(std::make_shared<FolderCollectionObject>(Library(), m_store, m_folder));
    case 201: return Variant::FromText(m_folder->EntryId());
    default: NotFound();
    }
}

}  // namespace platform::mailapi
