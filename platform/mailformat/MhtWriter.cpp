/*
 * Builds an MHT byte stream from a MailContent. WriteMht renders the body and header HTML through
 * MailHtml and encodes it as one quoted-printable part, then adds a base64 part for each
 * attachment the body can refer to. The helpers format single header lines, mailboxes and the
 * date, and each one folds CR and LF into spaces so that a value stays on its own header line. The
 * boundary is a hash of the finished parts. EncodeHeaderWord, QuotedPrintable and Base64Lines are
 * the shared encoders, and every line they end is ended with CR LF.
 */
#include "platform/mailformat/MhtWriter.h"

#include <QCryptographicHash>
#include <QMimeDatabase>

#include "platform/mailformat/MailContent.h"
#include "platform/mailformat/MailHtml.h"

namespace mailformat {
namespace {

// Base64Lines cuts lines at 76 characters. QuotedPrintable stops at 75, so the soft-break "="
// still fits within 76.
constexpr int kLineLength = 76;
const QByteArray kCrLf = QByteArrayLiteral("\r\n");

// True for space through '~', and true for empty text. A tab, a control character or any non-ASCII
// character gives false, which sends the value to RFC 2047 encoding.
bool IsPrintableAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

// CR and LF in a header value would start a new header line.
QString OneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// The value goes through OneLine before encoding, so "hi\r\nBcc: x" becomes "Subject: hi  Bcc: x"
// on a single line.
QByteArray Header(const char* name, const QString& value)
{
    return QByteArray(name) + ": " + MhtWriter::EncodeHeaderWord(OneLine(value)) + kCrLf;
}

// One mailbox: the name quoted or encoded, then the address in angle brackets.
QByteArray Mailbox(const QString& rawName, const QString& rawAddress)
{
    QByteArray value;
    const QString name = OneLine(rawName).trimmed();
    const QString address = OneLine(rawAddress).trimmed();
    if (!name.isEmpty() && name.compare(address, Qt::CaseInsensitive) != 0) {
        value = IsPrintableAscii(name)
                    ? '"' + name.toLatin1().replace('\\', "\\\\").replace('"', "\\\"") + '"'
                    : MhtWriter::EncodeHeaderWord(name);
    }
    // A non-ASCII address cannot go in angle brackets. It becomes an encoded word only when there
    // is no name; when there is a name, it is left out. When both name and address are empty, the
    // result is empty.
    if (!address.isEmpty() && IsPrintableAscii(address))
        value += (value.isEmpty() ? QByteArray() : QByteArray(" ")) + '<' + address.toLatin1()
                 + '>';
    else if (value.isEmpty() && !address.isEmpty())
        value = MhtWriter::EncodeHeaderWord(address);
    return value;
}

QByteArray FromHeader(const MailContent& content)
{
    // With no sender name or address, this writes "From: " with an empty value.
    return "From: " + Mailbox(content.senderName, content.senderAddress) + kCrLf;
}

// A recipient header: the listed recipients of that type with their addresses, else the
// store's display text. Nothing when there are none.
QByteArray RecipientHeader(const char* name, const MailContent& content, int type,
                           const QString& displayText)
{
    QList<QByteArray> mailboxes;
    for (const MailRecipient& r : content.recipients) {
        if (r.type == type)
            mailboxes << Mailbox(r.name, r.address);
    }
    if (mailboxes.isEmpty())
        return displayText.isEmpty() ? QByteArray() : Header(name, displayText);
    // Each mailbox after the first goes on a folded line. The leading space of that line makes
    // readers join it to the header.
    return QByteArray(name) + ": " + mailboxes.join(",\r\n ") + kCrLf;
}

// Converts to local time and appends the numeric offset in hours and minutes. For example, an
// offset of -210 minutes gives "-" + "03" + "30" = "-0330". The C locale keeps day and month names
// in English whatever the user's locale is.
QByteArray DateText(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    const int offset = local.offsetFromUtc() / 60;
    const QByteArray zone = QByteArray(offset < 0 ? "-" : "+")
                            + QByteArray::number(std::abs(offset) / 60).rightJustified(2, '0')
                            + QByteArray::number(std::abs(offset) % 60).rightJustified(2, '0');
    return QLocale::c().toString(local, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")).toLatin1()
           + zone;
}

QString MimeTypeOf(const MailAttachment& attachment)
{
    // A stated MIME type wins. Otherwise the type is guessed from the file name and the bytes; the
    // database is static, so it is built only once.
    if (!attachment.mimeType.isEmpty())
        return attachment.mimeType;
    static const QMimeDatabase database;
    return database.mimeTypeForFileNameAndData(attachment.fileName, attachment.data).name();
}

// An attachment becomes a part when the body can refer to it.
bool IsReferenced(const MailAttachment& attachment, const QString& html)
{
    // Embedded items and attachments without data never become parts. The "cid:" match ignores
    // case, so id "img1" matches "CID:IMG1". The Content-Location match is case-sensitive. An
    // inline attachment with any id, location or file name is kept even when the body does not
    // mention it.
    if (attachment.isEmbeddedItem || attachment.data.isEmpty())
        return false;
    if (!attachment.contentId.isEmpty()
        && html.contains(QStringLiteral("cid:") + attachment.contentId, Qt::CaseInsensitive))
        return true;
    if (!attachment.contentLocation.isEmpty() && html.contains(attachment.contentLocation))
        return true;
    return attachment.isInline
           && (!attachment.contentId.isEmpty() || !attachment.contentLocation.isEmpty()
               || !attachment.fileName.isEmpty());
}

// Because IsReferenced admits only attachments with an id, a location or a file name, every part
// written here carries a Content-ID or a Content-Location. The file name is used as the location
// only when the attachment has neither of the other two.
QByteArray ImagePart(const MailAttachment& attachment)
{
    QByteArray part = "Content-Type: " + MimeTypeOf(attachment).toLatin1() + kCrLf
                      + "Content-Transfer-Encoding: base64" + kCrLf;
    if (!attachment.contentId.isEmpty())
        part += "Content-ID: <" + OneLine(attachment.contentId).toUtf8() + '>' + kCrLf;
    QString location = attachment.contentLocation;
    if (location.isEmpty() && attachment.contentId.isEmpty())
        location = attachment.fileName;
    if (!location.isEmpty())
        part += "Content-Location: " + OneLine(location).toUtf8() + kCrLf;
    return part + kCrLf + MhtWriter::Base64Lines(attachment.data);
}

}  // namespace

// A surrogate pair is measured and appended as one character, so no character is split between two
// encoded words. For example, thirteen 3-byte characters fill one piece exactly; the fourteenth
// starts a new word on a folded line. Printable ASCII text is returned unchanged.
QByteArray MhtWriter::EncodeHeaderWord(const QString& text)
{
    if (IsPrintableAscii(text))
        return text.toLatin1();
    // Encoded words hold at most 75 characters, and the first shares its line with the
    // header's name: cut the text at character boundaries into pieces of at most 39 UTF-8
    // bytes (52 in base64).
    QByteArray result;
    QByteArray piece;
    const auto flush = [&] {
        if (piece.isEmpty())
            return;
        if (!result.isEmpty())
            result += "\r\n ";
        result += "=?UTF-8?B?" + piece.toBase64() + "?=";
        piece.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype length = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            length = 2;
        const QByteArray bytes = text.mid(i, length).toUtf8();
        if (piece.size() + bytes.size() > 39)
            flush();
        piece += bytes;
        // Skips the low surrogate that was already taken as part of the pair.
        i += length - 1;
    }
    flush();
    return result;
}

// Input line breaks, whether LF or CR LF, become hard CR LF breaks and reset the column. A lone CR
// is escaped as "=0D". A soft break is put before any token that would pass column 75, so a
// three-character "=XX" token is never split. Spaces and tabs are escaped when a line end or the
// end of input follows them. "=" is always written as "=3D", and byte 0xC3 as "=C3".
QByteArray MhtWriter::QuotedPrintable(const QByteArray& bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    int column = 0;
    const auto put = [&](const QByteArray& token) {
        if (column + token.size() > kLineLength - 1) {
            out += "=\r\n";
            column = 0;
        }
        out += token;
        column += static_cast<int>(token.size());
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<quint8>(bytes[i]);
        if (c == '\n' || (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
            if (c == '\r')
                ++i;
            out += kCrLf;
            column = 0;
            continue;
        }
        const bool lineEndFollows = i + 1 >= bytes.size() || bytes[i + 1] == '\r'
                                    || bytes[i + 1] == '\n';
        const bool plain = (c >= 33 && c <= 126 && c != '=')
                           || ((c == ' ' || c == '\t') && !lineEndFollows);
        if (plain) {
            put(QByteArray(1, static_cast<char>(c)));
        } else {
            QByteArray escaped("=");
            escaped += kHex[c >> 4];
            escaped += kHex[c & 0x0F];
            put(escaped);
        }
    }
    return out;
}

QByteArray MhtWriter::Base64Lines(const QByteArray& bytes)
{
    // Every line, including a shorter last line, ends in CR LF. Empty input gives empty output.
    const QByteArray encoded = bytes.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < encoded.size(); i += kLineLength)
        out += encoded.mid(i, kLineLength) + kCrLf;
    return out;
}

QByteArray MhtWriter::WriteMht(const MailContent& content, const QLocale& locale)
{
    // Attachments are matched against the body alone, not against the full document that also
    // carries the header HTML.
    const QString body = MailHtml::BodyHtml(content);
    const QByteArray htmlBytes =
        MailHtml::DocumentHtml(body, MailHtml::HeaderHtml(content, locale)).toUtf8();

    QList<QByteArray> parts;
    // The HTML part comes first. The Content-Type below names no "start", so readers take the
    // first part as the root.
    parts.append("Content-Type: text/html; charset=\"utf-8\"" + kCrLf
                 + "Content-Transfer-Encoding: quoted-printable" + kCrLf + kCrLf
                 + QuotedPrintable(htmlBytes) + kCrLf);
    for (const MailAttachment& attachment : content.attachments) {
        if (IsReferenced(attachment, body))
            parts.append(ImagePart(attachment));
    }

    // "=_" never occurs in quoted-printable or base64 text, so the boundary cannot either.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QByteArray& part : parts)
        hash.addData(part);
    // The boundary is 24 hex digits of the SHA-1 over all parts, so identical parts always give
    // the same boundary.
    const QByteArray boundary = "----=_NextPart_" + hash.result().toHex().left(24);

    QByteArray out = FromHeader(content);
    const QByteArray to = RecipientHeader("To", content, MailRecipient::To, content.to);
    // A To header is always written, even with no recipients at all. Subject is likewise always
    // written, even when it is empty.
    out += to.isEmpty() ? "To: " + kCrLf : to;
    out += RecipientHeader("Cc", content, MailRecipient::Cc, content.cc);
    out += RecipientHeader("Bcc", content, MailRecipient::Bcc, content.bcc);
    out += Header("Subject", content.subject);
    // An item that was never sent (a draft, an attached appointment) is dated when it was made.
    const QDateTime date = content.sent.isValid() ? content.sent : content.created;
    if (date.isValid())
        out += "Date: " + DateText(date) + kCrLf;
    out += "MIME-Version: 1.0" + kCrLf;
    // The boundary parameter sits on a continuation line that starts with a tab.
    out += "Content-Type: multipart/related; type=\"text/html\";" + kCrLf + "\tboundary=\""
           + boundary + '"' + kCrLf + kCrLf;
    // The preamble is text that MIME readers skip.
    out += "This is a multi-part message in MIME format." + kCrLf;
    for (const QByteArray& part : parts)
        out += kCrLf + "--" + boundary + kCrLf + part;
    // The closing delimiter ends in "--".
    out += kCrLf + "--" + boundary + "--" + kCrLf;
    return out;
}

}  // namespace mailformat
