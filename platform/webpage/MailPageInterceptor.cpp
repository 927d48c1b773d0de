#include "platform/webpage/MailPageInterceptor.h"

#include "platform/webpage/MailPageEngine.h"

namespace platform::webpage {

MailPageInterceptor::MailPageInterceptor(PartFinder findPart, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent),
      m_findPart(std::move(findPart))
{
}

bool MailPageInterceptor::Allowed(const QUrl& url)
{
    const QString scheme = url.scheme();
    return scheme == MailPageEngine::kPageScheme || scheme == MailPageEngine::kPartScheme
           || scheme == QLatin1String("data");
}

void MailPageInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const QUrl url = info.requestUrl();
    // A part named by its content id ("cid:") is looked for in the page that asks for it: several
    // pages are laid out at once, and another item may name a part alike.
    const bool byContentId = url.scheme() == MailPageEngine::kPartScheme;
    if (Allowed(url) && !byContentId)
        return;
    // A frame never loads, not even a part of the item.
    const QWebEngineUrlRequestInfo::ResourceType type = info.resourceType();
    const bool frame = type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
                       || type == QWebEngineUrlRequestInfo::ResourceTypeSubFrame;
    const QUrl part = frame || !m_findPart ? QUrl() : m_findPart(info.firstPartyUrl(), url);
    if (part.isEmpty())
        info.block(true);
    else
        info.redirect(part);
}

}  // namespace platform::webpage
