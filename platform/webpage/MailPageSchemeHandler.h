#pragma once
// Serves the pages of one engine profile through the program's own schemes, and nothing else:
// "pagevane://item/<page>/" is the page's HTML, "pagevane://item/<page>/<path>" the part whose
// content location is that path, "pagevane://item/<page>/?part=<location>" (base64url) the part
// whose content location is a web address or whose content id is <id> ("cid:<id>", PartUrl). A
// request that names no part of a page served now fails as not found, as does a "cid:" request
// itself: the profile's interceptor sends it to the URL of the page that asked for it.
//
// Every page has the one host: Chromium gives each site a render process of its own, and a page
// of another host would start a new one for every item.
//
// Threads: the GUI thread (Qt calls requestStarted there).
#include <QHash>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <memory>

namespace platform::webpage {

struct MailPageSource;

class MailPageSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit MailPageSchemeHandler(QObject* parent = nullptr);

    // Serves `source` under a new URL, until Forget.
    QUrl Serve(std::shared_ptr<const MailPageSource> source);
    void Forget(const QUrl& url);

    // The HTML the page at `page` is served with (its parts named under its URL); empty when no
    // page is served there.
    QString PageHtml(const QUrl& page) const;

    // The URL that serves the part of the page at `pageUrl` whose content location is `url` (a web
    // address) or whose content id `url` names ("cid:<id>"), or an empty URL when that page holds
    // none. A page asks with https where its mail
    // wrote http: Chromium upgrades a picture's address on a secure page.
    QUrl PartUrl(const QUrl& pageUrl, const QUrl& url) const;

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    void ServePage(QWebEngineUrlRequestJob* job, const QUrl& url);
    void ServePart(QWebEngineUrlRequestJob* job, const MailPageSource& source, const QUrl& name);
    std::shared_ptr<const MailPageSource> PageAt(const QUrl& url) const;

    QHash<QString, std::shared_ptr<const MailPageSource>> m_pages;  // by the page's number
    quint64 m_lastPage = 0;
};

}  // namespace platform::webpage
