// The stored forms read for distribution lists: multi-valued binary properties and one-off entry
// IDs, as the mail client writes them and as damaged stores hold them.
#include "platform/mailapi/PffItemDetails.h"

#include <QStringEncoder>
#include <QtEndian>

#include <gtest/gtest.h>

using platform::mailapi::PffItemDetails;

namespace {

// Returns the text's UTF-16 code units in the machine's byte order, followed by a two-byte zero
// terminator.
QByteArray Utf16z(const QString& text)
{
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes + QByteArray(2, '\0');
}

// Builds a one-off entry ID: four zero bytes, a 16-byte value, four bytes chosen by unicode, then
// the name, SMTP and the address, each zero-terminated; UTF-16 when unicode, otherwise a
// windows-1252 name and a Latin-1 address with one zero byte each, so the strings start at byte
// 24.
QByteArray OneOff(const QString& name, const QString& address, bool unicode = true)
{
    QByteArray id(4, '\0');
    id += QByteArray::fromHex("812b1fa4bea310199d6e00dd010f5402");
    id += QByteArray::fromHex(unicode ? "00000180" : "00000100");
    if (unicode)
        return id + Utf16z(name) + Utf16z(QStringLiteral("SMTP")) + Utf16z(address);
    QStringEncoder ansi("windows-1252");
    return id + QByteArray(ansi.encode(name)) + '\0' + "SMTP" + '\0' + address.toLatin1() + '\0';
}

// Lays values out as a 4-byte little-endian count, one 4-byte offset per value counted from the
// buffer's start, then the values back to back; for first, empty, third that is count 3, offsets
// 16, 21, 21 and 26 bytes in all, the empty value showing only as two equal offsets.
QByteArray MultiBinary(const QList<QByteArray>& values)
{
    QByteArray head(4, '\0');
    qToLittleEndian<quint32>(static_cast<quint32>(values.size()), head.data());
    QByteArray data;
    for (const QByteArray& v : values) {
        QByteArray offset(4, '\0');
        qToLittleEndian<quint32>(static_cast<quint32>(4 + 4 * values.size() + data.size()), offset.data());
        head += offset;
        data += v;
    }
    return head + data;
}

}  // namespace

TEST(PffItemDetails, OneOffEntryIds)
{
    struct Case {
        const char* name;
        QByteArray entryId;
        bool found;
        QString person, address;
    };
    const QByteArray good = OneOff(QStringLiteral("山田 太郎"), QStringLiteral("taro@example.jp"));
    QByteArray otherProvider = good;
    // Changing byte 4, the first of the 16-byte value, gives an ID that OneOffPerson must reject.
    otherProvider[4] = 0x00;
    // Cutting 9 bytes from good removes the address's two-byte terminator, p, j, the dot and one
    // byte of the final e, leaving taro@exampl plus half a character; good.left(24) holds the
    // fixed part with no strings, and good.left(10) ends inside the 16-byte value.
    const Case kCases[] = {
        {"Unicode one-off", good, true, QStringLiteral("山田 太郎"), QStringLiteral("taro@example.jp")},
        {"8-bit one-off", OneOff(QStringLiteral("Jürgen"), QStringLiteral("jg@example.de"), false), true,
         QStringLiteral("Jürgen"), QStringLiteral("jg@example.de")},
        {"entry ID of a contact in the store", otherProvider, false, {}, {}},
        {"cut inside the address", good.left(good.size() - 9), true, QStringLiteral("山田 太郎"),
         QStringLiteral("taro@exampl")},  // NOTE: the half character left at the end is dropped
        {"cut after the provider", good.left(24), false, {}, {}},
        {"cut inside the provider", good.left(10), false, {}, {}},
        {"empty", QByteArray(), false, {}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto person = PffItemDetails::OneOffPerson(c.entryId);
        ASSERT_EQ(person.has_value(), c.found);
        if (person) {
            EXPECT_EQ(person->name, c.person);
            EXPECT_EQ(person->address, c.address);
        }
    }
}

TEST(PffItemDetails, MultiValuedBinary)
{
    const QList<QByteArray> values{QByteArray("first"), QByteArray(), QByteArray("third")};
    const QByteArray good = MultiBinary(values);
    QByteArray offsetPastEnd = good;
    // Byte 8 holds the second offset, now 500 in a 26-byte buffer.
    qToLittleEndian<quint32>(500, offsetPastEnd.data() + 8);
    QByteArray countTooLarge = good;
    qToLittleEndian<quint32>(0x40000000, countTooLarge.data());
    QByteArray offsetsBackwards = good;
    // The first offset becomes 30, above the second's 21.
    qToLittleEndian<quint32>(30, offsetsBackwards.data() + 4);
    struct Case {
        const char* name;
        QByteArray data;
        QList<QByteArray> values;
    };
    const Case kCases[] = {
        {"three values, one empty", good, values},         {"offset past the end", offsetPastEnd, {}},
        {"count larger than the data", countTooLarge, {}}, {"offsets going backwards", offsetsBackwards, {}},
        {"shorter than its count", good.left(3), {}},      {"no values", MultiBinary({}), {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PffItemDetails::BinaryValues(c.data), c.values);
    }
}
