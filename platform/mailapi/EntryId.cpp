/*
 * Builds and checks EntryID text; both functions cut or zero-pad the store key to 16 bytes in the
 * same way, so an ID made for a store parses back for that store with its node.
 */
#include "platform/mailapi/EntryId.h"

namespace platform::mailapi {

QString MakeEntryId(const QByteArray& storeKey, quint32 nodeId)
{
    QByteArray bytes(4, '\0');
    bytes += storeKey.left(16).leftJustified(16, '\0');
    // Node 0x01020304 appends the bytes 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((nodeId >> shift) & 0xFFu);
    return QString::fromLatin1(bytes.toHex().toUpper());
}

bool ParseEntryId(const QString& entryId, const QByteArray& storeKey, quint32* nodeId)
{
    if (entryId.size() != 48)
        return false;
    const QByteArray bytes = QByteArray::fromHex(entryId.toLatin1());
    // Re-encoding and comparing without regard to case accepts only text that is exactly 48 hex
    // digits, in either case.
    if (bytes.size() != 24 || QString::fromLatin1(bytes.toHex().toUpper()) != entryId.toUpper())
        return false;
    if (bytes.left(4) != QByteArray(4, '\0')
        || bytes.mid(4, 16) != storeKey.left(16).leftJustified(16, '\0'))
        return false;
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<quint32>(static_cast<quint8>(bytes[20 + i])) << (8 * i);
    if (nodeId != nullptr)
        *nodeId = value;
    return true;
}

}  // namespace platform::mailapi
