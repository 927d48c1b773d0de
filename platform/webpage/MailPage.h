#pragma once
// A page of the engine that shows one item at a time and goes nowhere else: it loads only the
// URLs it was given to show (no link, form, refresh or frame navigates it), opens no window, and
// keeps the page's console to itself.
//
// Threads: the GUI thread.
#include <QTimer>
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

    // Whether Write can show `source`: a page has loaded, none loads now, the pages shown in its
    // document left nothing in it that would change the next (a refresh, a security policy, a
    // language: LeavesState), and the source's HTML is not so large that a load serves it better.
    bool CanWrite(const MailPageSource& source) const;
    // Shows `source` as Show does, without a load: its HTML is written into the document shown
    // now, in place of what that held, and the document takes the page's URL. The engine keeps
    // its document, which saves most of what laying out a short page costs. ShownLoaded tells when
    // its pictures have loaded. A page whose writing fails is loaded instead.
    void Write(std::shared_ptr<const MailPageSource> source);
    // Stops what the page shown last still loads; the page then ends its load (stopped).
    void StopLoad();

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
    // Serves `source` in place of the page shown, which is no longer served.
    void ServeInstead(std::shared_ptr<const MailPageSource> source);
    void OnWritten(quint64 serial, const QVariant& state);
    void CheckWritten();
    void EndWritten();
    void EndShown(bool ok);

    // How often a written page is looked at until its pictures have loaded.
    static constexpr int kWrittenCheckMs = 10;
    // After how many pages written into one document it is loaded anew, and how often the
    // engine collects what the pages written before left (the engine would wait until the render
    // process had grown by a few hundred MB).
    static constexpr int kWritesPerDocument = 256;
    static constexpr int kWritesPerCollection = 32;
    // The largest HTML written, in characters: the script that writes it goes to the render
    // process in one message, where a load streams it.
    static constexpr qsizetype kMostWrittenChars = 4 * 1024 * 1024;

    MailPageProfile& m_owner;
    QUrl m_shown;
    // The page whose load is in flight; empty when none is.
    QUrl m_loading;
    bool m_writable = false;   // the document shown can take the next page (CanWrite)
    bool m_shownKept = false;  // the page shown last leaves something in its document
    int m_written = 0;         // pages written into the document shown since it loaded
    bool m_writing = false;    // a written page has not ended its load yet
    quint64 m_writeSerial = 0;
    QTimer m_writtenCheck;
    // Ends with the page, before the engine's page does: an answer of the engine that comes
    // while that ends finds this page gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace platform::webpage
