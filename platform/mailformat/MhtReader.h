#pragma once

#include <QByteArray>
#include <QString>

#include "platform/mailformat/MailResources.h"

namespace mailformat {

class MailTextDocument;

// Reads an MHT (or EML) file: the HTML to show and the parts it refers to. The root is the
// multipart/related "start" part, else the first text/html part; a mail with only a
// text/plain part gives that text as HTML. Every other part with a Content-ID or
// Content-Location becomes a resource. Transfer encodings base64, quoted-printable and
// 7bit/8bit/binary; charsets as far as Qt's decoders know them (else UTF-8). Malformed input
// gives what could be read, never an exception. Nothing is fetched: references that name no
// part of the file resolve to nothing.
class MhtReader {
public:
    explicit MhtReader(const QByteArray& mht);

    // Reads the file; an unreadable file gives an empty reader.
    static MhtReader FromFile(const QString& path);

    bool HasBody() const { return m_hasBody; }
    const QString& Html() const { return m_html; }
    const MailResources& Resources() const { return m_resources; }

    // A top-level header, RFC 2047 words decoded ("Subject", "From", ...). Empty if absent.
    QString Header(const QByteArray& name) const;

    // Shows the HTML in the document with the file's parts as its only resources.
    void ApplyTo(MailTextDocument& document) const;

    // RFC 2047 encoded words of a header value decoded.
    static QString DecodeHeaderWords(const QByteArray& value);

private:
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QString m_html;
    bool m_hasBody = false;
    MailResources m_resources;
};

}  // namespace mailformat
