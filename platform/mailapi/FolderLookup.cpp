// Finding a folder by its EntryID by walking a folder tree.
#include "platform/mailapi/StoreSource.h"

namespace platform::mailapi {

std::shared_ptr<FolderSource> FindFolderBelow(const std::shared_ptr<FolderSource>& folder,
                                              const QString& entryId)
{
    if (!folder)
        return nullptr;
    if (folder->EntryId() == entryId)
        return folder;
    const int count = folder->FolderCount();
    for (int i = 0; i < count; ++i) {
        if (auto found = FindFolderBelow(folder->Folder(i), entryId))
            return found;
    }
    return nullptr;
}

}  // namespace platform::mailapi
