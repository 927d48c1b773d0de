#pragma once
// An engine profile for the pages of one user of the engine (the preview, the print): kept in
// memory only (no cache, cookies or storage on disk), with JavaScript, plugins and everything
// else a mail page could reach out with turned off, and requests limited to the page's own
// parts (MailPageInterceptor, MailPageSchemeHandler). Two profiles never share a render process,
// so the print's can be ended without touching the preview.
//
// Threads: the GUI thread. The pages made on it are deleted before it.
#include <QObject>
#include <QUrl>

#include <memory>

class QWebEngineProfile;

namespace platform::webpage {

class MailPageInterceptor;
class MailPageSchemeHandler;
struct MailPageSource;

class MailPageProfile : public QObject {
    Q_OBJECT
public:
    explicit MailPageProfile(QObject* parent = nullptr);
    ~MailPageProfile() override;

    QWebEngineProfile* Profile() const { return m_profile; }

    // Serves `source` under a new URL until Forget.
    QUrl Serve(std::shared_ptr<const MailPageSource> source);
    void Forget(const QUrl& url);
    // The HTML of the page served at `page`, as it is served.
    QString PageHtml(const QUrl& page) const;

private:
    // Owned through the Qt parent (this object).
    QWebEngineProfile* m_profile = nullptr;
    MailPageSchemeHandler* m_handler = nullptr;
    MailPageInterceptor* m_interceptor = nullptr;
};

}  // namespace platform::webpage
