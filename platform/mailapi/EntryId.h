#pragma once
// The EntryID text of an item: "00000000", the store's 16-byte record key and the item's node
// identifier (4 bytes, little-endian), all as upper-case hex: 48 characters. Stable for as long
// as the store file is unchanged; any other text is refused by ParseEntryId.
#include <QByteArray>
#include <QString>

namespace platform::mailapi {

QString MakeEntryId(const QByteArray& storeKey, quint32 nodeId);
// True with the node identifier when `entryId` is one of this store's.
bool ParseEntryId(const QString& entryId, const QByteArray& storeKey, quint32* nodeId);

}  // namespace platform::mailapi
