#pragma once
// A page of the engine that shows one item at a time and goes nowhere else: it loads only the
// URLs it was given to show (no link, form, refresh or frame navigates it), opens no window, and
// keeps the page's console to itself.
//
// Threads: the GUI thread.
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include <memory>

namespace platform::webpage {

class MailPageProfile;
struct MailPageSource;

class MailPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit MailPage(MailPageProfile& profile, QObject* parent = nullptr);
    ~MailPage() override;

    // Loads `source` in place of what the page showed; that one is no longer served. Every Show
    // has a URL of its own, so the end of an earlier load is never taken for this one's. One load
    // at a time: a page asked for while another loads starts when that one ends (the engine,
    // given a load during another, may report the earlier one's end and never this one's).
    void Show(std::shared_ptr<const MailPageSource> source);
    QUrl ShownUrl() const { return m_shown; }

    // Ends the page's render process at once (a page that hangs or grows without end); false
    // when it has none. The page tells its end by renderProcessTerminated; a Show after that
    // starts a new one (one sent before could go to the ending process and be lost).
    bool EndRenderProcess();

signals:
    // The load of the page shown last has ended: loaded (true), or failed or stopped.
    void ShownLoaded(bool ok);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;

private:
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void LoadShown();

    MailPageProfile& m_owner;
    QUrl m_shown;
    // The page whose load is in flight; empty when none is.
    QUrl m_loading;
};

}  // namespace platform::webpage
