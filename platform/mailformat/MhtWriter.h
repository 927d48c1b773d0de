#pragma once

#include <QByteArray>
#include <QLocale>

namespace mailformat {

struct MailContent;

// Writes a mail item as an MHT document (MIME multipart/related): the mail's headers
// (From, To, Cc, Subject, Date; RFC 2047 UTF-8 words where needed), one HTML part in UTF-8
// (quoted-printable) holding the header fields and the body (see MailHtml::BodyHtml), and
// one base64 part per inline image, with its Content-ID and Content-Location, so that
// "cid:" references in the body resolve. Lines end in CR LF. Pure function: no I/O.
class MhtWriter {
public:
    static QByteArray WriteMht(const MailContent& content, const QLocale& locale = QLocale());

    // Helpers of the MIME encoding, public for their tests.
    static QByteArray EncodeHeaderWord(const QString& text);  // RFC 2047 when not ASCII
    static QByteArray QuotedPrintable(const QByteArray& bytes);
    static QByteArray Base64Lines(const QByteArray& bytes);
};

// The same as MhtWriter::WriteMht.
inline QByteArray WriteMht(const MailContent& content, const QLocale& locale = QLocale())
{
    return MhtWriter::WriteMht(content, locale);
}

}  // namespace mailformat
