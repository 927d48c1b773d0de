/*
 * Indexes a mail's parts in two hash tables, one keyed by normalized content id and one by content
 * location, and resolves URLs from a body against them. AddAttachments feeds each usable
 * attachment through Add. ResolvePart chooses the lookup by URL scheme. A "data:" URL is decoded
 * from the URL alone and never touches either table.
 */
#include "platform/mailformat/MailResources.h"

#include <QUrl>

#include "platform/mailformat/MailContent.h"

namespace mailformat {
namespace {

// Trims the id and strips one enclosing pair of angle brackets, so "<a@b>" and "a@b" index the
// same part; a lone "<" or ">" is kept.
QString NormalizedCid(QString id)
{
    id = id.trimmed();
    if (id.startsWith(QLatin1Char('<')) && id.endsWith(QLatin1Char('>')))
        id = id.mid(1, id.size() - 2);
    return id;
}

}  // namespace

void MailResources::Add(const QString& contentId, const QString& contentLocation,
                        const QByteArray& data, const QString& mimeType)
{
    const Part part{data, mimeType};
    const QString cid = NormalizedCid(contentId);
    // QHash::insert replaces an earlier entry with the same key, so the last part added under an
    // id or a location wins.
    if (!cid.isEmpty())
        m_byCid.insert(cid, part);
    if (!contentLocation.trimmed().isEmpty())
        m_byLocation.insert(contentLocation.trimmed(), part);
}

void MailResources::AddAttachments(const MailContent& content)
{
    for (const MailAttachment& attachment : content.attachments) {
        // Embedded items and parts without bytes are not indexed at all.
        if (attachment.isEmbeddedItem || attachment.data.isEmpty())
            continue;
        QString location = attachment.contentLocation;
        // An inline attachment without a content location can still be found by its file name.
        if (location.isEmpty() && attachment.isInline)
            location = attachment.fileName;
        Add(attachment.contentId, location, attachment.data, attachment.mimeType);
    }
}

// Some mailers write the reference in another case than the part's content id
// ("cid:Image001.PNG@01DA…" for "image001.png@01da…"); mail readers show the picture all the same.
MailResources::Part MailResources::PartByCidInAnyCase(const QString& id) const
{
    // A linear scan, reached only after both exact lookups fail; if several ids match ignoring
    // case, the first one in hash order is returned.
    for (auto it = m_byCid.constBegin(); it != m_byCid.constEnd(); ++it) {
        if (it.key().compare(id, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return {};
}

QByteArray MailResources::DataUrlBytes(const QUrl& url)
{
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
        return {};
    // data:[<media type>][;base64],<data>
    const QByteArray text = url.path(QUrl::FullyEncoded).toLatin1();
    const qsizetype comma = text.indexOf(',');
    // Base64 takes four characters for three bytes; a percent escape three for one.
    if (comma < 0 || text.size() - comma - 1 > kMaxDataUrlBytes / 3 * 4 + 4)
        return {};
    const QByteArray header = text.left(comma).trimmed().toLower();
    QByteArray data = QByteArray::fromPercentEncoding(text.mid(comma + 1));
    if (header.endsWith(";base64"))
        data = QByteArray::fromBase64(data);
    // Checked again after decoding, because percent-encoded text within the character cap can
    // still decode to more than kMaxDataUrlBytes.
    return data.size() > kMaxDataUrlBytes ? QByteArray() : data;
}

QByteArray MailResources::Resolve(const QUrl& url) const
{
    return ResolvePart(url).data;
}

MailResources::Part MailResources::ResolvePart(const QUrl& url) const
{
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return {DataUrlBytes(url), {}};
    if (url.scheme().compare(QLatin1String("cid"), Qt::CaseInsensitive) == 0) {
        const QString id = NormalizedCid(url.path(QUrl::FullyDecoded));
        // Tries the decoded path first, then the still-encoded one, so "cid:a%40b" finds a part
        // stored as "a@b" or as "a%40b".
        for (const QString& key : {id, NormalizedCid(url.path(QUrl::FullyEncoded))}) {
            const auto it = m_byCid.constFind(key);
            if (it != m_byCid.constEnd())
                return it.value();
        }
        return PartByCidInAnyCase(id);
    }
    // Location lookups are exact, with no case folding: the URL as written, then its fully encoded
    // form.
    for (const QString& key : {url.toString(), url.toString(QUrl::FullyEncoded)}) {
        const auto it = m_byLocation.constFind(key);
        if (it != m_byLocation.constEnd())
            return it.value();
    }
    return {};
}

}  // namespace mailformat
