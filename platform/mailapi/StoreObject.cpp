#include "platform/mailapi/StoreObject.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/FolderObject.h"
#include "platform/mailapi/ItemObject.h"

namespace platform::mailapi {

Variant StoreObject::Call(DISPID dispid, WORD kind, const std::vector<Variant>& args)
{
    if (dispid == 6 && IsMethod(kind)) {
        m_store->Close();
        return {};
    }
    if (m_store->IsClosed())
        throw dispatch::DispatchFailure(QStringLiteral("The store has been closed."));
    if (dispid == 7 && IsMethod(kind)) {
        const QString entryId = Arg(args, 0).ToText();
        return Variant::FromObject(
            std::make_shared<ItemObject>(Library(), m_store, m_store->FindMessage(entryId)));
    }
    if (dispid == 8 && IsMethod(kind)) {
        const QString entryId = Arg(args, 0).ToText();
        return Variant::FromObject(
            std::make_shared<FolderObject>(Library(), m_store, m_store->FindFolder(entryId)));
    }
    if (dispid == 10 && IsGet(kind))
        return Variant::FromText(m_store->DisplayName());
    if (dispid == 104 && IsGet(kind))
        return Variant::FromObject(std::make_shared<FolderObject>(Library(), m_store, m_store->RootFolder()));
    NotFound();
}

}  // namespace platform::mailapi
