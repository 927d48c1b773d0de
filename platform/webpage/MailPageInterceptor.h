#pragma once
// Lets a page of ours load only what it holds itself: its own page and parts (the program's two
// schemes) and "data:" URLs. Every other request is refused before anything is fetched or read:
// the network, local files, and any other scheme.
//
// Threads: the GUI thread (Qt calls interceptRequest there).
#include <QWebEngineUrlRequestInterceptor>

namespace platform::webpage {

class MailPageInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    explicit MailPageInterceptor(QObject* parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // Whether a page of ours may load `url`.
    static bool Allowed(const QUrl& url);
};

}  // namespace platform::webpage
