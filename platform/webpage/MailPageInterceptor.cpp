#include "platform/webpage/MailPageInterceptor.h"

#include "platform/webpage/MailPageEngine.h"

#include <QUrl>

namespace platform::webpage {

MailPageInterceptor::MailPageInterceptor(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}

bool MailPageInterceptor::Allowed(const QUrl& url)
{
    const QString scheme = url.scheme();
    return scheme == MailPageEngine::kPageScheme || scheme == MailPageEngine::kPartScheme
           || scheme == QLatin1String("data");
}

void MailPageInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (!Allowed(info.requestUrl()))
        info.block(true);
}

}  // namespace platform::webpage
