#include "platform/mailformat/MailResources.h"

#include <QUrl>

#include "platform/mailformat/MailContent.h"

namespace mailformat {
namespace {

QString NormalizedCid(QString id)
{
    id = id.trimmed();
    if (id.startsWith(QLatin1Char('<')) && id.endsWith(QLatin1Char('>')))
        id = id.mid(1, id.size() - 2);
    return id;
}

}  // namespace

void MailResources::Add(const QString& contentId, const QString& contentLocation,
                        const QByteArray& data)
{
    const QString cid = NormalizedCid(contentId);
    if (!cid.isEmpty())
        m_byCid.insert(cid, data);
    if (!contentLocation.trimmed().isEmpty())
        m_byLocation.insert(contentLocation.trimmed(), data);
}

void MailResources::AddAttachments(const MailContent& content)
{
    for (const MailAttachment& attachment : content.attachments) {
        if (attachment.isEmbeddedItem || attachment.data.isEmpty())
            continue;
        QString location = attachment.contentLocation;
        if (location.isEmpty() && attachment.isInline)
            location = attachment.fileName;
        Add(attachment.contentId, location, attachment.data);
    }
}

QByteArray MailResources::Resolve(const QUrl& url) const
{
    if (url.scheme().compare(QLatin1String("cid"), Qt::CaseInsensitive) == 0) {
        const QString id = NormalizedCid(url.path(QUrl::FullyDecoded));
        const auto it = m_byCid.constFind(id);
        if (it != m_byCid.constEnd())
            return it.value();
        return m_byCid.value(NormalizedCid(url.path(QUrl::FullyEncoded)));
    }
    for (const QString& key : {url.toString(), url.toString(QUrl::FullyEncoded)}) {
        const auto it = m_byLocation.constFind(key);
        if (it != m_byLocation.constEnd())
            return it.value();
    }
    return {};
}

}  // namespace mailformat
