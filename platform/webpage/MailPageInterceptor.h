#pragma once
// Lets a page of ours load only what it holds itself: its own page and parts (the program's two
// schemes) and "data:" URLs. A part named by its content id ("cid:"), and a picture or style sheet
// that the page names by a web address under which the item holds it (its part's content
// location, as an MHT file or a mail from a web page names its parts), is loaded from the item of
// the page that asks for it, under that page's own URL. Every other request is refused before
// anything is fetched or read: the network, local files, and any other scheme.
//
// Threads: the GUI thread (Qt calls interceptRequest there).
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include <functional>

namespace platform::webpage {

class MailPageInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    // The URL under which the page at `page` serves its own part named `url`, or an empty URL.
    using PartFinder = std::function<QUrl(const QUrl& page, const QUrl& url)>;

    explicit MailPageInterceptor(PartFinder findPart, QObject* parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // Whether a page of ours may load `url`.
    static bool Allowed(const QUrl& url);

private:
    PartFinder m_findPart;
};

}  // namespace platform::webpage
