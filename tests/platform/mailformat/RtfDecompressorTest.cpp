// Compressed RTF streams as stores keep them.
#include "platform/mailformat/RtfDecompressor.h"

#include <gtest/gtest.h>

using mailformat::RtfDecompressor;

namespace {

QByteArray FromHex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex));
}

QByteArray Little32(quint32 value)
{
    QByteArray bytes;
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    return bytes;
}

}  // namespace

TEST(RtfDecompressor, Streams)
{
    struct Case {
        const char* name;
        QByteArray stream;
        std::optional<QByteArray> rtf;
    };
    const QByteArray stored = QByteArray("{\\rtf1 stored}");
    const Case kCases[] = {
        // The published example of the compressed form, with back references into the
        // preloaded dictionary and into the text itself.
        {.name = "compressed",
         .stream = FromHex("2d0000002b0000004c5a4675f1c5c7a703000a00726370673132354232"
                           "0af32068656c0900206277 05b06c647d0a800fa0"),
         .rtf = QByteArray("{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n")},
        {.name = "stored",
         .stream = Little32(static_cast<quint32>(stored.size() + 12)) + Little32(static_cast<quint32>(stored.size()))
                   + QByteArray("MELA") + Little32(0) + stored,
         .rtf = stored},
        {.name = "unknown type", .stream = QByteArray(16, 'x') + "{\\rtf1}", .rtf = std::nullopt},
        {.name = "too short", .stream = FromHex("2d0000002b000000"), .rtf = std::nullopt},
        // NOTE: a cut stream gives the bytes that could be read, never more than it says.
        {.name = "truncated compressed",
         .stream = FromHex("2d0000002b0000004c5a4675f1c5c7a703000a00726370"),
         .rtf = QByteArray("{\\rtf1\\ansi\\ansicp")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> rtf = RtfDecompressor::Decompress(c.stream);
        ASSERT_EQ(rtf.has_value(), c.rtf.has_value());
        if (rtf) {
            EXPECT_EQ(rtf->toStdString(), c.rtf->toStdString());
        }
    }
}
