/*
 * Dispatches the calls of one open store to its StoreSource and wraps found items and folders in
 * objects that hold the same store. Close is accepted at any time; every other call fails here
 * once the store is closed.
 */
#include "platform/mailapi/StoreObject.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/DispatchIds.h"
#include "platform/mailapi/FolderObject.h"
#include "platform/mailapi/ItemObject.h"

namespace platform::mailapi {

using namespace dispid;

Variant StoreObject::Call(DISPID dispid, WORD kind, const std::vector<Variant>& args)
{
    // Close is tested before the closed check, so a second close reaches m_store->Close again
    // instead of failing here.
    if (dispid == kStoreClose && IsMethod(kind)) {
        m_store->Close();
        return {};
    }
    if (m_store->IsClosed())
        throw dispatch::DispatchFailure(QStringLiteral("The store has been closed."));
    if (dispid == kStoreLookup && IsMethod(kind)) {
        const QString entryId = Arg(args, 0).ToText();
        return Variant::FromObject(
            std::make_shared<ItemObject>(Library(), m_store, m_store->FindMessage(entryId)));
    }
    if (dispid == kStoreFolderLookup && IsMethod(kind)) {
        const QString entryId = Arg(args, 0).ToText();
        return Variant::FromObject(
            std::make_shared<FolderObject>(Library(), m_store, m_store->FindFolder(entryId)));
    }
    if (dispid == kStoreName && IsGet(kind))
        return Variant::FromText(m_store->DisplayName());
    if (dispid == kStoreRoot && IsGet(kind))
        return Variant::FromObject(
            std::make_shared<FolderObject>(Library(), m_store, m_store->RootFolder()));
    NotFound();
}

}  // namespace platform::mailapi
