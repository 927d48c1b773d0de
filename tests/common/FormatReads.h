#pragma once
// What the MHT and RTF fuzz targets do with one input, shared with the test that replays the
// inputs the fuzzers found. Header-only for that reason.
#include "platform/mailformat/MailTextDocument.h"
#include "platform/mailformat/MhtReader.h"
#include "platform/mailformat/RtfDecompressor.h"
#include "platform/mailformat/RtfReader.h"

#include <QTextDocument>

namespace fuzz {

// Reads the bytes as the preview reads a saved item and shows them in a mail document.
inline void ReadMht(const QByteArray& bytes)
{
    const mailformat::MhtReader reader(bytes);
    (void)reader.Header("Subject");
    (void)reader.Header("From");
    mailformat::MailTextDocument document;
    reader.ApplyTo(document);
    (void)document.toPlainText();
}

// Reads RTF through every entry of the reader.
inline void ReadRtf(const QByteArray& rtf)
{
    (void)mailformat::RtfReader::IsEncapsulatedHtml(rtf);
    (void)mailformat::RtfReader::ToHtml(rtf);
    (void)mailformat::RtfReader::ToPlainText(rtf);
    QTextDocument document;
    mailformat::RtfReader::ReadInto(rtf, document);
    (void)document.toHtml();
}

// The first byte chooses how the rest is taken: even, as RTF; odd, as a compressed RTF stream
// that is decompressed and then read.
inline void ReadRtfInput(const QByteArray& input)
{
    if (input.isEmpty())
        return;
    const QByteArray rest = input.mid(1);
    if ((static_cast<unsigned char>(input[0]) & 1) == 0) {
        ReadRtf(rest);
        return;
    }
    (void)mailformat::RtfDecompressor::LooksCompressed(rest);
    if (const auto rtf = mailformat::RtfDecompressor::Decompress(rest))
        ReadRtf(*rtf);
}

}  // namespace fuzz
