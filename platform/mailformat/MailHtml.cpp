/*
 * Turns a MailContent into HTML. The body is the decoded HTML body, else the RTF body read as
 * HTML, else the plain body escaped. Decoding tries the store's charset, then one read from a meta
 * tag, then UTF-8, then windows-1252. DocumentHtml puts the memo header between kHeaderStart and
 * kHeaderEnd right after the <body> tag, then points every meta charset at utf-8. BodyStart is the
 * one place that finds where the body begins, so header insertion and MailPageHtml's later search
 * agree on the position.
 */
#include "platform/mailformat/MailHtml.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include "platform/mailformat/MailContent.h"
#include "platform/mailformat/MemoHeader.h"
#include "platform/mailformat/RtfReader.h"

namespace mailformat {
namespace {

// Only the first 4096 bytes are searched, read as Latin-1 so that each byte maps to one character
// whatever the real charset. A tag further down is not seen, and the empty result sends Decode to
// its UTF-8 attempt.
QByteArray MetaCharset(const QByteArray& html)
{
    static const QRegularExpression kCharset(
        QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?([A-Za-z0-9_:.\\-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = kCharset.match(QString::fromLatin1(html.left(4096)));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

QString Decode(const QByteArray& bytes, const QByteArray& charset)
{
    // An unknown charset name gives an invalid decoder, so the text falls through to the UTF-8
    // attempt.
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    // UTF-8 is kept only when the whole input decodes without an error. A byte such as a lone 0xE9
    // marks the text as another encoding.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // When windows-1252 is unavailable, Latin-1 maps each byte to the code point of the same
    // value.
    QStringDecoder ansi("windows-1252");
    return ansi.isValid() ? QString(ansi.decode(bytes)) : QString::fromLatin1(bytes);
}

}  // namespace

QString MailHtml::HtmlBodyText(const MailContent& content)
{
    if (!content.htmlText.isEmpty())
        return content.htmlText;
    if (content.htmlBody.isEmpty())
        return {};
    // The store's charset comes first and the meta tag's second. Decode deals with both being
    // empty.
    QByteArray charset = content.htmlCharset;
    if (charset.isEmpty())
        charset = MetaCharset(content.htmlBody);
    return Decode(content.htmlBody, charset);
}

QString MailHtml::BodyHtml(const MailContent& content)
{
    if (content.hasHtml())
        return HtmlBodyText(content);
    if (content.hasRtf())
        return RtfReader::ToHtml(content.rtfBody);
    // The plain body may be empty; the result is then a page with an empty pre-wrap block, which
    // is still non-empty HTML.
    return QStringLiteral("<html><body>") + PlainToHtml(content.plainBody)
           + QStringLiteral("</body></html>");
}

const QString MailHtml::kHeaderStart = QStringLiteral("<!--pagevane-header-->");
const QString MailHtml::kHeaderEnd = QStringLiteral("<!--/pagevane-header-->");
// A word longer than the line (a long link) breaks at the edge instead of widening the page.
const QString MailHtml::kPlainTextStart = QStringLiteral(
    "<div style=\"white-space:pre-wrap; overflow-wrap:anywhere\">");

QString MailHtml::PlainToHtml(const QString& text)
{
    QString normalized = text;
    // CRLF pairs become single newlines before escaping, so each line break inside the pre-wrap
    // block is one character.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return kPlainTextStart + normalized.toHtmlEscaped() + QStringLiteral("</div>");
}

QString MailHtml::HeaderHtml(const MailContent& content, const QLocale& locale)
{
    return MemoHeader::Html(content, locale);
}

QString MailHtml::DocumentHtml(const MailContent& content, const QLocale& locale)
{
    return DocumentHtml(BodyHtml(content), HeaderHtml(content, locale));
}

QString MailHtml::DocumentHtml(const QString& bodyHtml, const QString& headerHtml)
{
    // DeclareUtf8 runs on the finished text because it is held as a QString and stored as UTF-8,
    // whatever charset the body's bytes had.
    return DeclareUtf8(InsertAtBodyStart(bodyHtml, kHeaderStart + headerHtml + kHeaderEnd));
}

QString MailHtml::InsertAtBodyStart(const QString& html, const QString& fragment)
{
    QString result = html;
    result.insert(BodyStart(html), fragment);
    return result;
}

qsizetype MailHtml::BodyStart(const QString& html)
{
    static const QRegularExpression kBodyTag(QStringLiteral("<body[^>]*>"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = kBodyTag.match(html);
    // capturedEnd is the index just past the first body tag's '>'. For example, "<html><body
    // class=x>hi" gives 6 + 14 = 20.
    return match.hasMatch() ? match.capturedEnd() : 0;
}

QString MailHtml::DeclareUtf8(const QString& html)
{
    static const QRegularExpression kCharset(
        QStringLiteral("(<meta[^>]*charset\\s*=\\s*[\"']?)([A-Za-z0-9_:.\\-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString result = html;
    // The first group keeps the tag up to the name, so only the name changes: '<meta
    // charset="iso-8859-1">' becomes '<meta charset="utf-8">', and every matching tag is
    // rewritten.
    result.replace(kCharset, QStringLiteral("\\1utf-8"));
    return result;
}

QStringList MailHtml::AttachmentNames(const MailContent& content)
{
    QStringList names;
    for (const MailAttachment& attachment : content.attachments) {
        // Inline parts that are not embedded items are skipped; an embedded mail item is listed
        // even when it is flagged inline.
        if (attachment.isInline && !attachment.isEmbeddedItem)
            continue;
        QString name = attachment.fileName;
        // An unnamed embedded item falls back to its subject; an attachment still without a name
        // is left out of the list.
        if (name.isEmpty() && attachment.isEmbeddedItem && attachment.embedded)
            name = attachment.embedded->subject;
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QString MailHtml::SenderText(const MailContent& content)
{
    return MemoHeader::Mailbox(content.senderName, content.senderAddress);
}

}  // namespace mailformat
