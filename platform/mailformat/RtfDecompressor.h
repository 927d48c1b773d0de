#pragma once

#include <QByteArray>

#include <optional>

namespace mailformat {

// Turns a PR_RTF_COMPRESSED stream into RTF bytes. Handles the compressed ("LZFu") and the
// stored ("MELA") forms. libpff already hands out the decompressed body; this covers stores
// and callers that only have the raw property.
class RtfDecompressor {
public:
    // The RTF bytes, or nothing when the stream is not a valid compressed RTF stream
    // (too short, unknown type, sizes that do not fit). Never reads past the input.
    static std::optional<QByteArray> Decompress(const QByteArray& stream);

    // True when the bytes start like a compressed RTF stream (either form).
    static bool LooksCompressed(const QByteArray& stream);
};

}  // namespace mailformat
