/*
 * Turns compressed RTF into raw RTF. The stream starts with a 16-byte header of little-endian
 * 32-bit fields: compressed size, raw size, type, and a fourth field that is not read here. A
 * stored stream is copied; a compressed one is run through Inflate, an LZ decoder over a 4096-byte
 * ring dictionary that starts filled with fixed RTF text. Decompress checks the header and sizes,
 * bounds every read by the input length, and cuts the output to the declared raw size.
 */
#include "platform/mailformat/RtfDecompressor.h"

#include <array>
#include <cstdint>
#include <algorithm>
#include <cstring>

namespace mailformat {
namespace {

constexpr quint32 kCompressed = 0x75465A4C;  // "LZFu"
constexpr quint32 kStored = 0x414C454D;      // "MELA"
constexpr int kHeaderSize = 16;
constexpr int kDictionarySize = 4096;
// The raw size may exceed the compressed size many times over, but not without bound.
constexpr qint64 kMaxRawSize = 256LL * 1024 * 1024;

// The dictionary starts with these bytes already written.
constexpr char kPreload[] =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern "
    "\\fscript \\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0"
    "\\blue0\r\n\\par \\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";

// Builds the value from the highest byte down: bytes 4C 5A 46 75 give 0x75465A4C. The caller makes
// sure that offset + 3 is inside the input.
quint32 ReadLittle32(const QByteArray& bytes, int offset)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(bytes[offset + i]);
    return value;
}

// Each control byte covers eight items, lowest bit first. A 0 bit is a literal byte. A 1 bit is a
// two-byte reference: a 12-bit dictionary offset and a 4-bit length plus 2. For example, bytes
// 0x12 0x34 give offset 0x123 and length 6. A reference is copied byte by byte, so it may read
// bytes it has just written.
std::optional<QByteArray> Inflate(const QByteArray& stream, qint64 rawSize, qint64 end)
{
    std::array<char, kDictionarySize> dictionary{};
    const int preloadSize = static_cast<int>(sizeof(kPreload) - 1);
    std::memcpy(dictionary.data(), kPreload, static_cast<size_t>(preloadSize));
    int writePos = preloadSize;
    QByteArray out;
    // rawSize is at most kMaxRawSize here, which bounds this reservation.
    out.reserve(static_cast<qsizetype>(rawSize));
    qint64 in = kHeaderSize;
    while (in < end) {
        const auto control = static_cast<quint8>(stream[static_cast<qsizetype>(in++)]);
        // Checking in < end here stops a control byte whose items run past the data.
        for (int bit = 0; bit < 8 && in < end; ++bit) {
            if ((control & (1u << bit)) == 0) {
                const char byte = stream[static_cast<qsizetype>(in++)];
                dictionary[static_cast<size_t>(writePos)] = byte;
                writePos = (writePos + 1) % kDictionarySize;
                out.append(byte);
                continue;
            }
            // A reference needs two bytes; a stream cut inside one is rejected.
            if (in + 1 >= end)
                return std::nullopt;
            const int high = static_cast<quint8>(stream[static_cast<qsizetype>(in)]);
            const int low = static_cast<quint8>(stream[static_cast<qsizetype>(in + 1)]);
            in += 2;
            int offset = (high << 4) | (low >> 4);
            const int length = (low & 0x0F) + 2;
            if (offset == writePos)
                return out;  // the end marker
            for (int i = 0; i < length; ++i) {
                const char byte = dictionary[static_cast<size_t>(offset)];
                offset = (offset + 1) % kDictionarySize;
                dictionary[static_cast<size_t>(writePos)] = byte;
                writePos = (writePos + 1) % kDictionarySize;
                out.append(byte);
            }
            // Allows up to one dictionary beyond the declared size; Decompress then cuts the
            // result back.
            if (out.size() > rawSize + kDictionarySize)
                return std::nullopt;
        }
    }
    // Streams written without an end marker stop at the compressed size.
    return out;
}

}  // namespace

bool RtfDecompressor::LooksCompressed(const QByteArray& stream)
{
    // Only the type field at offset 8 is checked; the sizes are checked by Decompress.
    if (stream.size() < kHeaderSize)
        return false;
    const quint32 type = ReadLittle32(stream, 8);
    return type == kCompressed || type == kStored;
}

std::optional<QByteArray> RtfDecompressor::Decompress(const QByteArray& stream)
{
    if (!LooksCompressed(stream))
        return std::nullopt;
    // The compressed size counts the bytes after the size field itself.
    const qint64 compressedSize = ReadLittle32(stream, 0);
    const qint64 rawSize = ReadLittle32(stream, 4);
    const quint32 type = ReadLittle32(stream, 8);
    if (rawSize > kMaxRawSize)
        return std::nullopt;
    // The size field does not count itself, hence the + 4. Taking the smaller of the two never
    // reads past the input: compressed size 100 with a 90-byte stream gives end 90.
    const qint64 end = std::min<qint64>(stream.size(), compressedSize + 4);
    // Happens when the compressed size is below 12, or when the stream is cut inside the header.
    if (end < kHeaderSize)
        return std::nullopt;
    if (type == kStored) {
        // The stored form is the bytes between the header and end, cut to the raw size.
        QByteArray raw = stream.mid(kHeaderSize, static_cast<qsizetype>(end - kHeaderSize));
        if (raw.size() > rawSize)
            raw.truncate(static_cast<qsizetype>(rawSize));
        return raw;
    }
    std::optional<QByteArray> raw = Inflate(stream, rawSize, end);
    // Output shorter than the raw size is returned as it is.
    if (raw && raw->size() > rawSize)
        raw->truncate(static_cast<qsizetype>(rawSize));
    return raw;
}

}  // namespace mailformat
