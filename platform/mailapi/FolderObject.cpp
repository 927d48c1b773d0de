/*
 * Answers property reads on one folder: its name and EntryID as text, and its items and child
 * folders as new collection objects that share the folder and the store.
 */
#include "platform/mailapi/FolderObject.h"

#include "platform/mailapi/DispatchIds.h"
#include "platform/mailapi/FolderCollectionObject.h"
#include "platform/mailapi/ItemCollectionObject.h"

namespace platform::mailapi {

using namespace dispid;

Variant FolderObject::CallOpen(DISPID dispid, WORD kind, const std::vector<Variant>&)
{
    // Any call that is not a read goes to NotFound, even for a known number.
    if (!IsGet(kind))
        NotFound();
    switch (dispid) {
    case kFolderName:
        return Variant::FromText(m_folder->Name());
    case kFolderItems:
        return Variant::FromObject(
            std::make_shared<ItemCollectionObject>(Library(), m_store, m_folder));
    // Each read makes a fresh collection whose First/Next cursor starts at 0, so a walk does not
    // carry over from one read to the next.
    case kFolderFolders:
        return Variant::FromObject(
            std::make_shared<FolderCollectionObject>(Library(), m_store, m_folder));
    case kFolderEntryId:
        return Variant::FromText(m_folder->EntryId());
    default:
        NotFound();
    }
}

}  // namespace platform::mailapi
