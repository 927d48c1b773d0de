#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace mailformat {

struct MailContent;

// Turns a mail item's bodies into one HTML text, as the preview and the printed memo show
// it. Remote references in the HTML are left as they are: whoever shows the HTML resolves
// them through MailResources / MailTextDocument, which never fetch.
class MailHtml {
public:
    // The decoded HTML body (htmlText, else htmlBody in its charset, else the charset of its
    // meta tag, else UTF-8 when valid, else windows-1252). Empty without an HTML body.
    static QString HtmlBodyText(const MailContent& content);

    // The body as HTML: the HTML body, else the RTF body (its encapsulated HTML, or the RTF
    // read and written as HTML), else the plain body escaped. Never empty: a mail without
    // any body gives an empty HTML page.
    static QString BodyHtml(const MailContent& content);

    // Plain text as HTML that keeps its line breaks and spacing: a block that starts with
    // kPlainTextStart, in which a word longer than the line breaks at its end.
    static QString PlainToHtml(const QString& text);
    static const QString kPlainTextStart;

    // The header fields shown above the body, as an HTML fragment: those of the item's kind
    // (MemoHeader), a mail's From, Sent, To, Cc, Bcc, Subject and Attachments.
    static QString HeaderHtml(const MailContent& content, const QLocale& locale = QLocale());

    // The item as one HTML document, as its MHT file holds it: the body (BodyHtml) with the
    // header fields first in it, between kHeaderStart and kHeaderEnd, declared as UTF-8.
    static QString DocumentHtml(const MailContent& content, const QLocale& locale = QLocale());
    // The same of a body and a header already made.
    static QString DocumentHtml(const QString& bodyHtml, const QString& headerHtml);

    // The comments around the header fields in DocumentHtml: whoever shows the document finds
    // the header by them (MailPageHtml); other readers see nothing of them.
    static const QString kHeaderStart;
    static const QString kHeaderEnd;

    // The HTML with the fragment placed first in its body (after the <body> tag, or in
    // front of everything when the HTML has none).
    static QString InsertAtBodyStart(const QString& html, const QString& fragment);
    // Where InsertAtBodyStart inserts: just after the <body> tag, else 0.
    static qsizetype BodyStart(const QString& html);

    // Charset declarations in meta tags changed to UTF-8, for HTML stored as UTF-8.
    static QString DeclareUtf8(const QString& html);

    // Names of the attachments a reader sees as attachments (not inline images).
    static QStringList AttachmentNames(const MailContent& content);

    // The sender as "Name <address>", or whichever of the two is known.
    static QString SenderText(const MailContent& content);
};

}  // namespace mailformat
