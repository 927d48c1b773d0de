#include "platform/webpage/MailPageSchemeHandler.h"

#include "platform/webpage/MailPageEngine.h"
#include "platform/webpage/MailPageSource.h"

#include <QBuffer>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QUrlQuery>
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
// The query item that names a part by its web address (base64url, so that nothing in the address
// is read as the URL's own syntax).
const QString kPartQuery = QStringLiteral("part");
constexpr QByteArray::Base64Options kBase64 = QByteArray::Base64UrlEncoding
                                              | QByteArray::OmitTrailingEquals;

void Reply(QWebEngineUrlRequestJob* job, const QByteArray& type, const QByteArray& data)
{
    auto* buffer = new QBuffer(job);
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    job->reply(type, buffer);
}

// The page's HTML with every picture, background or style sheet it names by content id
// ("cid:<id>", in an attribute or a CSS url()) named under the page's own URL instead
// ("pagevane://item/<page>/cid:<id>"). The engine keeps what it loaded under its address for
// the pages that come after: under the bare "cid:" address, the next item that named a part
// alike was given this one's.
QString WithPartsUnderPage(const QString& html, const QUrl& page)
{
    if (!html.contains(QLatin1String("cid:"), Qt::CaseInsensitive))
        return html;
    static const QRegularExpression kByContentId(
        QStringLiteral("(\\b(?:src|background|href|poster|lowsrc|data)\\s*=\\s*[\"']?\\s*"
                       "|\\burl\\(\\s*[\"']?\\s*)cid:"),
        QRegularExpression::CaseInsensitiveOption);
    const QString prefix =
        page.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
    QString scoped = html;
    scoped.replace(kByContentId, QStringLiteral("\\1") + prefix + QStringLiteral("cid:"));
    return scoped;
}

}  // namespace

MailPageSchemeHandler::MailPageSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent)
{
}

QUrl MailPageSchemeHandler::Serve(std::shared_ptr<const MailPageSource> source)
{
    const QString page = QString::number(++m_lastPage);
    m_pages.insert(page, std::move(source));
    QUrl url;
    url.setScheme(MailPageEngine::kPageScheme);
    url.setHost(kHost);
    url.setPath(QLatin1Char('/') + page + QLatin1Char('/'));
    return url;
}

void MailPageSchemeHandler::Forget(const QUrl& url)
{
    m_pages.remove(url.path().section(QLatin1Char('/'), 1, 1));
}

QString MailPageSchemeHandler::PageHtml(const QUrl& page) const
{
    const std::shared_ptr<const MailPageSource> source = PageAt(page);
    return source ? WithPartsUnderPage(source->html, page) : QString();
}

QUrl MailPageSchemeHandler::PartUrl(const QUrl& pageUrl, const QUrl& url) const
{
    const std::shared_ptr<const MailPageSource> source = PageAt(pageUrl);
    if (!source)
        return {};
    QList<QUrl> names = {url};
    if (url.scheme() == QLatin1String("https")) {
        QUrl plain = url;
        plain.setScheme(QStringLiteral("http"));
        names.append(plain);
    }
    for (const QUrl& name : names) {
        if (source->resources.ResolvePart(name).data.isEmpty())
            continue;
        QUrl part = pageUrl.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
        QUrlQuery query;
        query.addQueryItem(
            kPartQuery,
            QString::fromLatin1(name.toString(QUrl::FullyEncoded).toUtf8().toBase64(kBase64)));
        part.setQuery(query);
        return part;
    }
    return {};
}

std::shared_ptr<const MailPageSource> MailPageSchemeHandler::PageAt(const QUrl& url) const
{
    const QString path = url.path(QUrl::FullyEncoded);
    const qsizetype pageEnd = path.indexOf(QLatin1Char('/'), 1);
    if (url.scheme() != MailPageEngine::kPageScheme || url.host() != kHost || pageEnd < 0)
        return nullptr;
    return m_pages.value(path.mid(1, pageEnd - 1));
}

void MailPageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    } else if (url.scheme() == MailPageEngine::kPartScheme) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    } else {
        ServePage(job, url);
    }
}

void MailPageSchemeHandler::ServePage(QWebEngineUrlRequestJob* job, const QUrl& url)
{
    // "/<page>/<path>": the page's HTML without a path or part, else the part at that location.
    const std::shared_ptr<const MailPageSource> source = PageAt(url);
    if (!source) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const QString path = url.path(QUrl::FullyEncoded);
    const QString location = path.mid(path.indexOf(QLatin1Char('/'), 1) + 1);
    const QString webLocation = QUrlQuery(url).queryItemValue(kPartQuery);
    if (!webLocation.isEmpty())
        ServePart(job, *source,
                  QUrl(QString::fromUtf8(QByteArray::fromBase64(webLocation.toLatin1(), kBase64))));
    else if (location.isEmpty())
        Reply(job, "text/html; charset=utf-8", WithPartsUnderPage(source->html, url).toUtf8());
    else
        ServePart(job, *source, QUrl(location));
}

void MailPageSchemeHandler::ServePart(QWebEngineUrlRequestJob* job, const MailPageSource& source,
                                      const QUrl& name)
{
    const mailformat::MailResources::Part found = source.resources.ResolvePart(name);
    if (found.data.isEmpty())
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    else
        Reply(job, MediaType(found), found.data);
}

}  // namespace platform::webpage
