#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace mailformat {

struct MailContent;

// One attachment of a mail item, as read from the store.
struct MailAttachment {
    QString fileName;         // display / file name ("report.pdf"); may be empty
    QString mimeType;         // "image/png"; empty when the store does not say
    QString contentId;        // without angle brackets; referenced as "cid:<contentId>"
    QString contentLocation;  // referenced by that URL in the HTML body
    QByteArray data;          // the attachment's bytes (empty for an embedded item)
    bool isInline = false;    // shown in the body rather than listed as an attachment
    bool isEmbeddedItem = false;          // an attached mail item
    std::shared_ptr<MailContent> embedded;  // its content when isEmbeddedItem (may be null)
};

// The content of one mail item, independent of the store it comes from. A plain value:
// the mail library fills it, the MHT writer, the preview and the memo print read it.
struct MailContent {
    QString senderName;
    QString senderAddress;
    QString to;    // display texts as the store holds them ("Ann; Bob")
    QString cc;
    QString bcc;
    QString subject;
    QDateTime sent;      // invalid when unknown
    QDateTime created;
    QDateTime modified;
    QString messageClass;  // "IPM.Note", ...

    // Bodies: any may be empty. The HTML body comes either as bytes with their charset
    // (htmlBody + htmlCharset; an empty charset means "read the meta tag, else UTF-8") or
    // already decoded (htmlText). htmlText wins when both are set.
    QByteArray htmlBody;
    QByteArray htmlCharset;
    QString htmlText;
    QByteArray rtfBody;  // RTF bytes, decompressed ("{\rtf1..."); see RtfDecompressor
    QString plainBody;

    QList<MailAttachment> attachments;

    bool hasHtml() const { return !htmlText.isEmpty() || !htmlBody.isEmpty(); }
    bool hasRtf() const { return !rtfBody.isEmpty(); }
    bool hasPlain() const { return !plainBody.isEmpty(); }
};

}  // namespace mailformat
