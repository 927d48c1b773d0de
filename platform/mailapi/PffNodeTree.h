#pragma once
// What a damaged store still gives: whether an item's own properties can be read, and the
// children of a folder as the file's node tree holds them (each node names its parent), which
// libpff keeps even when the folder's hierarchy or contents table cannot be read. Callers hold
// MailApiLock.
#include "platform/mailapi/PffFile.h"

#include <vector>

namespace platform::mailapi {

// Node identifier types of the children a folder has.
constexpr quint32 kNodeTypeFolder = 0x02;
constexpr quint32 kNodeTypeMessage = 0x04;

// True when the item's property context reads back (a damaged one gives no properties at all).
bool PffItemReadable(libpff_item_t* item);
// The number of items a folder states it holds (its content count); -1 when it states none.
int PffStatedItemCount(libpff_item_t* folder);
// The number of the item's children in the node tree; 0 when it cannot be read.
int PffChildCount(libpff_item_t* item);
// The item's child at `index` in the node tree, with its identifier; none when it cannot be
// opened. libpff walks to it from the nearer end of the item's list of children.
PffItemPtr PffChild(libpff_item_t* item, int index, quint32* identifier);
// The identifiers of the item's children in the node tree whose node type is `nodeType`, in
// node order.
std::vector<quint32> PffChildIdentifiers(libpff_item_t* item, quint32 nodeType);
// The item with that identifier; throws DispatchFailure with `what` when there is none.
PffItemPtr PffItemByIdentifier(libpff_file_t* file, quint32 identifier, const QString& what);

}  // namespace platform::mailapi
