#include "platform/webpage/MailPageSchemeHandler.h"

#include "platform/webpage/MailPageEngine.h"
#include "platform/webpage/MailPageSource.h"

#include <QBuffer>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>

namespace platform::webpage {
namespace {

// The part's own media type when it has a plain one, else what its bytes look like.
QByteArray MediaType(const mailformat::MailResources::Part& part)
{
    const QString declared = part.mimeType.trimmed().toLower();
    static const QMimeDatabase database;
    if (declared.contains(QLatin1Char('/')) && database.mimeTypeForName(declared).isValid())
        return declared.toLatin1();
    return database.mimeTypeForData(part.data).name().toLatin1();
}

const QString kHost = QStringLiteral("item");

void Reply(QWebEngineUrlRequestJob* job, const QByteArray& type, const QByteArray& data)
{
    auto* buffer = new QBuffer(job);
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    job->reply(type, buffer);
}

}  // namespace

MailPageSchemeHandler::MailPageSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

QUrl MailPageSchemeHandler::Serve(std::shared_ptr<const MailPageSource> source)
{
    const QString page = QString::number(++m_lastPage);
    m_last = source;
    m_pages.insert(page, std::move(source));
    QUrl url;
    url.setScheme(MailPageEngine::kPageScheme);
    url.setHost(kHost);
    url.setPath(QLatin1Char('/') + page + QLatin1Char('/'));
    return url;
}

void MailPageSchemeHandler::Forget(const QUrl& url)
{
    const std::shared_ptr<const MailPageSource> gone = m_pages.take(url.path().section(QLatin1Char('/'), 1, 1));
    if (gone == m_last)
        m_last.reset();
}

void MailPageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    } else if (url.scheme() == MailPageEngine::kPartScheme) {
        if (m_last)
            ServePart(job, *m_last, url);
        else
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    } else {
        ServePage(job, url);
    }
}

void MailPageSchemeHandler::ServePage(QWebEngineUrlRequestJob* job, const QUrl& url)
{
    // "/<page>/<path>": the page's HTML without a path, else the part at that location.
    const QString path = url.path(QUrl::FullyEncoded);
    const qsizetype pageEnd = path.indexOf(QLatin1Char('/'), 1);
    const std::shared_ptr<const MailPageSource> source =
        url.host() == kHost && pageEnd > 0 ? m_pages.value(path.mid(1, pageEnd - 1)) : nullptr;
    if (!source) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const QString location = path.mid(pageEnd + 1);
    if (location.isEmpty())
        Reply(job, "text/html; charset=utf-8", source->html.toUtf8());
    else
        ServePart(job, *source, QUrl(location));
}

void MailPageSchemeHandler::ServePart(QWebEngineUrlRequestJob* job, const MailPageSource& source, const QUrl& name)
{
    const mailformat::MailResources::Part found = source.resources.ResolvePart(name);
    if (found.data.isEmpty())
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    else
        Reply(job, MediaType(found), found.data);
}

}  // namespace platform::webpage
