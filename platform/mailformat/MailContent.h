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
    QString fileName;             // display / file name ("report.pdf"); may be empty
    QString mimeType;             // "image/png"; empty when the store does not say
    QString contentId;            // without angle brackets; referenced as "cid:<contentId>"
    QString contentLocation;      // referenced by that URL in the HTML body
    QByteArray data;              // the attachment's bytes (empty for an embedded item)
    bool isInline = false;        // shown in the body rather than listed as an attachment
    bool isEmbeddedItem = false;  // an attached mail item
    std::shared_ptr<MailContent> embedded;  // its content when isEmbeddedItem (may be null)
};

// One recipient of an item: of a mail its To, Cc or Bcc; of a meeting its attendees (To the
// required ones, Cc the optional ones, Bcc the resources); of a distribution list a member.
struct MailRecipient {
    enum Type { To = 1, Cc = 2, Bcc = 3 };
    int type = To;
    QString name;              // display name; may be empty
    QString address;           // the SMTP address where the store has one; may be empty
    bool isOrganizer = false;  // the meeting's organizer, listed among its recipients
};

// A value of a contact with what it is: ("Business", "+1 555 0100").
struct MailLabelledText {
    QString label;
    QString text;
};

// What an appointment or meeting adds to an item.
struct MailAppointment {
    QString location;
    QDateTime start;  // invalid when unknown
    QDateTime end;
    QString recurrence;     // the pattern as the store describes it ("every Tuesday ..."); empty
                            // for a single appointment
    QString organizerName;  // empty when the item names none
    QString organizerAddress;
};

// What a contact adds to an item. Lists keep the order in which a reader expects them.
struct MailContact {
    QString fullName;
    QString company;
    QString jobTitle;
    QList<MailRecipient> emails;              // name (as displayed) and address
    QList<MailLabelledText> phones;           // ("Business", ...), ("Mobile", ...)
    QList<MailLabelledText> postalAddresses;  // ("Business", lines), ("Home", lines)
};

// What a task adds to an item. Start and due are dates (the time of day has no meaning).
struct MailTask {
    QDate start;
    QDate due;
    int status = -1;              // 0 not started .. 4 deferred; -1 unknown
    double percentComplete = -1;  // 0.0 .. 1.0; negative when unknown
};

// The content of one mail item, independent of the store it comes from. A plain value:
// the mail library fills it, the MHT writer, the preview and the memo print read it.
struct MailContent {
    QString senderName;
    QString senderAddress;
    QString to;  // display texts as the store holds them ("Ann; Bob")
    QString cc;
    QString bcc;
    QString subject;
    QDateTime sent;  // invalid when unknown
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

    // The recipients with their addresses, in the store's order. Empty when the store does not
    // list them: the display texts above are shown instead.
    QList<MailRecipient> recipients;

    // Filled for the item kinds they belong to (see messageClass); empty otherwise.
    MailAppointment appointment;
    MailContact contact;
    QString listName;              // a distribution list's name
    QList<MailRecipient> members;  // a distribution list's members
    MailTask task;

    bool hasHtml() const { return !htmlText.isEmpty() || !htmlBody.isEmpty(); }
    bool hasRtf() const { return !rtfBody.isEmpty(); }
    bool hasPlain() const { return !plainBody.isEmpty(); }
};

}  // namespace mailformat
