/*
 * Serves a folder's child folders to late-bound callers: a count read, Add, and a First/Next walk
 * over one shared cursor. Every folder returned is a new folder object on the same store.
 */
#include "platform/mailapi/FolderCollectionObject.h"

#include "platform/mailapi/DispatchIds.h"
#include "platform/mailapi/FolderObject.h"

namespace platform::mailapi {

using namespace dispid;

Variant FolderCollectionObject::At(int index)
{
    if (index < 0 || index >= m_folder->FolderCount())
        return Variant::FromObject(nullptr);
    return Variant::FromObject(
        std::make_shared<FolderObject>(Library(), m_store, m_folder->Folder(index)));
}

Variant FolderCollectionObject::CallOpen(DISPID dispid, WORD kind, const std::vector<Variant>& args)
{
    if (dispid == kFoldersCount && IsGet(kind))
        return Variant::FromInt(m_folder->FolderCount());
    // Everything but the count read must be a method call; any other kind goes to NotFound.
    if (!IsMethod(kind))
        NotFound();
    switch (dispid) {
    case kFoldersAdd: {
        // Both arguments are taken as text: the new folder's name and its class.
        auto added = m_folder->AddFolder(Arg(args, 0).ToText(), Arg(args, 1).ToText());
        return Variant::FromObject(std::make_shared<FolderObject>(Library(), m_store, added));
    }
    case kFoldersFirst:
        m_cursor = 0;
        return At(m_cursor);
    case kFoldersNext:
        return At(++m_cursor);
    default:
        NotFound();
    }
}

}  // namespace platform::mailapi
