/*
 * Reads a MIME (MHT) message. It parses the top entity's headers, walks nested multiparts down to
 * their leaf parts, removes each leaf's transfer encoding and picks one leaf as the body. An HTML
 * body is kept as it is and a plain-text body is converted to HTML. The other leaves go into a
 * MailResources under their content id and location. ApplyTo sets the resources before the HTML,
 * so they are in place when the document asks for images and style sheets.
 */
#include "platform/mailformat/MhtReader.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include "platform/mailformat/MailHtml.h"
#include "platform/mailformat/MailTextDocument.h"

namespace mailformat {
namespace {

constexpr int kMaxDepth = 16;  // nested multiparts deeper than this are not read

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Entity {
    Headers headers;
    QByteArray body;
};

struct Leaf {
    QByteArray type;  // lower case "text/html"
    QByteArray charset;
    QByteArray contentId;
    QString location;
    QByteArray data;  // transfer encoding removed
};

QByteArray HeaderValue(const Headers& headers, const QByteArray& name)
{
    // Returns the first header with that name; names are compared exactly, and ParseEntity stores
    // them in lower case.
    for (const auto& [key, value] : headers) {
        if (key == name)
            return value;
    }
    return {};
}

Entity ParseEntity(const QByteArray& bytes)
{
    Entity entity;
    qsizetype pos = 0;
    QByteArray current;
    const auto commit = [&] {
        // Lines without a colon, or starting with one, are dropped; names are lowercased and both
        // sides trimmed.
        const qsizetype colon = current.indexOf(':');
        if (colon > 0)
            entity.headers.append(
                {current.left(colon).trimmed().toLower(), current.mid(colon + 1).trimmed()});
        current.clear();
    };
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(pos, end - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        pos = end + 1;
        // The first empty line ends the headers and the rest is the body; input without one is all
        // headers, with an empty body.
        if (line.isEmpty()) {
            commit();
            // min keeps the offset in range when the empty line is the last one in the input.
            entity.body = bytes.mid(std::min(pos, bytes.size()));
            return entity;
        }
        // A line starting with a space or tab continues the previous header, joined with one
        // space.
        if ((line[0] == ' ' || line[0] == '\t') && !current.isEmpty()) {
            current += ' ' + line.trimmed();  // folded header line
            continue;
        }
        commit();
        current = line;
    }
    commit();
    return entity;
}

// "text/html; charset=utf-8; boundary="x"": the type in lower case, then the parameters.
QByteArray BeforeFirst(const QByteArray& value, char separator)
{
    const qsizetype at = value.indexOf(separator);
    return at < 0 ? value : value.left(at);
}

QByteArray MediaType(const QByteArray& value)
{
    return BeforeFirst(value, ';').trimmed().toLower();
}

QByteArray Parameter(const QByteArray& value, const QByteArray& name)
{
    static const QRegularExpression kParameter(
        QStringLiteral(";\\s*([A-Za-z0-9_\\-*]+)\\s*=\\s*(\"([^\"]*)\"|[^;\\s]*)"));
    auto it = kParameter.globalMatch(QString::fromLatin1(value));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Names are compared in lower case; a quoted value yields its inner text, so boundary="x"
        // gives x, and "" gives an empty value.
        if (match.captured(1).toLatin1().toLower() == name)
            return (match.capturedLength(3) > 0 || match.captured(2).startsWith(QLatin1Char('"'))
                        ? match.captured(3)
                        : match.captured(2))
                .toLatin1();
    }
    return {};
}

QByteArray DecodeQuotedPrintable(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '=') {
            out += c;
            continue;
        }
        // "=\n" and "=\r\n" are soft line breaks and vanish; "=3D" becomes '='; an '=' not
        // followed by two hex digits is kept as it is.
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            ++i;  // soft line break
            continue;
        }
        if (i + 2 < bytes.size() && bytes[i + 1] == '\r' && bytes[i + 2] == '\n') {
            i += 2;
            continue;
        }
        bool ok = false;
        const int value = i + 2 < bytes.size() ? bytes.mid(i + 1, 2).toInt(&ok, 16) : 0;
        if (ok) {
            out += static_cast<char>(value);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray DecodeTransfer(const QByteArray& body, const QByteArray& encoding)
{
    const QByteArray name = encoding.trimmed().toLower();
    if (name == "base64")
        return QByteArray::fromBase64(body);
    if (name == "quoted-printable")
        return DecodeQuotedPrintable(body);
    // Any other encoding, or none, leaves the bytes unchanged.
    return body;
}

QString DecodeText(const QByteArray& bytes, const QByteArray& charset)
{
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    // A missing or unknown charset falls back to UTF-8.
    return QString::fromUtf8(bytes);
}

QList<QByteArray> SplitMultipart(const QByteArray& body, const QByteArray& boundary)
{
    const QByteArray delimiter = "--" + boundary;
    const auto find = [&](qsizetype from) -> qsizetype {
        for (;;) {
            const qsizetype at = body.indexOf(delimiter, from);
            // A delimiter counts only at the start of the body or right after a newline, so the
            // same text inside a line is skipped.
            if (at <= 0 || body[at - 1] == '\n')
                return at;
            from = at + 1;
        }
    };
    QList<QByteArray> parts;
    qsizetype start = -1;
    for (qsizetype at = find(0); at >= 0; at = find(start)) {
        if (start >= 0) {
            qsizetype end = at;
            // The line break before a delimiter belongs to the delimiter, so a trailing LF or CRLF
            // is cut from the part.
            if (end > start && body[end - 1] == '\n')
                --end;
            if (end > start && body[end - 1] == '\r')
                --end;
            parts.append(body.mid(start, end - start));
        }
        const qsizetype after = at + delimiter.size();
        // "--boundary--" closes the multipart; the text after it is dropped, as is everything
        // before the first delimiter.
        if (body.mid(after, 2) == "--")
            return parts;
        const qsizetype lineEnd = body.indexOf('\n', after);
        if (lineEnd < 0)
            return parts;
        start = lineEnd + 1;
    }
    // Without a closing delimiter, everything after the last delimiter line becomes the final
    // part.
    if (start >= 0 && start < body.size())
        parts.append(body.mid(start));  // no closing delimiter
    return parts;
}

void CollectLeaves(const Entity& entity, QList<Leaf>& leaves, QByteArray& start, int depth)
{
    const QByteArray contentType = HeaderValue(entity.headers, "content-type");
    // A part without a Content-Type is read as plain text.
    const QByteArray type = contentType.isEmpty() ? QByteArray("text/plain")
                                                  : MediaType(contentType);
    if (type.startsWith("multipart/")) {
        const QByteArray boundary = Parameter(contentType, "boundary");
        // A multipart without a boundary, or nested 16 levels deep, contributes no leaves.
        if (boundary.isEmpty() || depth >= kMaxDepth)
            return;
        // start is shared across the recursion, so only the first multipart/related that gives one
        // sets it.
        if (start.isEmpty() && type == "multipart/related")
            start = Parameter(contentType, "start");
        for (const QByteArray& part : SplitMultipart(entity.body, boundary))
            CollectLeaves(ParseEntity(part), leaves, start, depth + 1);
        return;
    }
    Leaf leaf;
    leaf.type = type;
    leaf.charset = Parameter(contentType, "charset");
    leaf.contentId = HeaderValue(entity.headers, "content-id").trimmed();
    leaf.location = MhtReader::DecodeHeaderWords(HeaderValue(entity.headers, "content-location"));
    leaf.data = DecodeTransfer(entity.body,
                               HeaderValue(entity.headers, "content-transfer-encoding"));
    leaves.append(leaf);
}

qsizetype RootIndex(const QList<Leaf>& leaves, const QByteArray& start)
{
    if (!start.isEmpty()) {
        for (qsizetype i = 0; i < leaves.size(); ++i) {
            // Compared byte for byte with the trimmed Content-ID as written, angle brackets
            // included.
            if (leaves[i].contentId == start)
                return i;
        }
    }
    // Without a start match, the first HTML leaf becomes the body, else the first plain one; with
    // neither there is no body.
    for (const char* type : {"text/html", "text/plain"}) {
        for (qsizetype i = 0; i < leaves.size(); ++i) {
            if (leaves[i].type == type)
                return i;
        }
    }
    return -1;
}

}  // namespace

MhtReader::MhtReader(const QByteArray& mht)
{
    if (mht.trimmed().isEmpty())
        return;
    const Entity top = ParseEntity(mht);
    m_headers = top.headers;
    QList<Leaf> leaves;
    QByteArray start;
    CollectLeaves(top, leaves, start, 0);
    const qsizetype root = RootIndex(leaves, start);
    if (root >= 0) {
        const Leaf& leaf = leaves[root];
        const QString text = DecodeText(leaf.data, leaf.charset);
        m_html = leaf.type == "text/html" ? text : MailHtml::PlainToHtml(text);
        m_hasBody = true;
    }
    for (qsizetype i = 0; i < leaves.size(); ++i) {
        // Every leaf except the body is added, other text parts included; Add indexes nothing
        // under an empty id or location.
        if (i != root)
            m_resources.Add(QString::fromUtf8(leaves[i].contentId), leaves[i].location,
                            leaves[i].data, QString::fromLatin1(leaves[i].type));
    }
}

MhtReader MhtReader::FromFile(const QString& path)
{
    QFile file(path);
    // An unreadable file gives the same empty reader as empty input.
    if (!file.open(QIODevice::ReadOnly))
        return MhtReader(QByteArray());
    return MhtReader(file.readAll());
}

QString MhtReader::Header(const QByteArray& name) const
{
    // The name is lowercased to match the keys ParseEntity stored.
    return DecodeHeaderWords(HeaderValue(m_headers, name.toLower()));
}

void MhtReader::ApplyTo(MailTextDocument& document) const
{
    document.SetResources(m_resources);
    document.setHtml(m_html);
}

QString MhtReader::DecodeHeaderWords(const QByteArray& value)
{
    static const QRegularExpression kWord(QStringLiteral("=\\?([^?]+)\\?([BbQq])\\?([^?]*)\\?="));
    const QString text = QString::fromLatin1(value);
    QString out;
    qsizetype last = 0;
    bool previousWasWord = false;
    auto it = kWord.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString between = text.mid(last, match.capturedStart() - last);
        // Space between two encoded words is not part of the text.
        if (!(previousWasWord && between.trimmed().isEmpty()))
            out += QString::fromUtf8(value.mid(last, match.capturedStart() - last));
        QByteArray data = match.captured(3).toLatin1();
        if (match.captured(2).compare(QLatin1String("B"), Qt::CaseInsensitive) == 0)
            data = QByteArray::fromBase64(data);
        else
            data = DecodeQuotedPrintable(data.replace('_', ' '));
        // An RFC 2231 language suffix ("utf-8*en") is not part of the charset.
        const QByteArray charset = BeforeFirst(match.captured(1).toLatin1(), '*');
        out += DecodeText(data, charset);
        last = match.capturedEnd();
        previousWasWord = true;
    }
    // Plain text after the last encoded word is read as UTF-8, like the text between words.
    out += QString::fromUtf8(value.mid(last));
    return out;
}

}  // namespace mailformat
