#pragma once
// The preview pane: a web view (the browser engine, Qt WebEngine) showing an item's MHT file as
// the print shows it (the HTML with its inline images and the program's own header block), or
// a local page such as blank.html. It runs no scripts and loads nothing but the file it is
// given: a page's references resolve only to the parts of its own file and to "data:" URLs;
// nothing from the network or the disk (platform::webpage::MailPageProfile). Enter, Esc and
// Backspace never reach the page, nor do the clicks that would follow a link; no navigation of
// the page is ever followed.
//
// A heavy page loads in the engine's own process while the window answers. One that has not
// loaded within the item time limit, or is still loading when the next page is asked for after
// kStuckMs, has its render process ended: the pane shows the next page, or nothing.
//
// Navigate2 is for the GUI thread; Navigate (the mail-store handler's preview target) may be
// called from any thread and hands the path to the GUI thread.
#include "mailstore/PreviewTarget.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWebEngineView>

namespace platform::webpage {
class MailPage;
class MailPageProfile;
}  // namespace platform::webpage

class Chtmlpreview : public QWebEngineView, public mailstore::PreviewTarget {
    Q_OBJECT
public:
    explicit Chtmlpreview(QWidget* parent = nullptr);
    ~Chtmlpreview() override;

    // Shows the page at `path` (a local file; ".mht" files through the MHT reader). An empty
    // path, or a file that cannot be read (not a regular file, larger than the largest page),
    // shows an empty page.
    void Navigate2(const QString& path);
    QString CurrentPath() const { return m_strPath; }

    // mailstore::PreviewTarget
    void Navigate(const QString& path) override;

    // True while the page asked for last is loading.
    bool IsLoading() const { return m_bLoading; }

    static constexpr int kStuckMs = 1000;

signals:
    // The page asked for last has loaded (ok) or failed to.
    void PageLoaded(bool ok);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The input filter: true when the event must not reach the page.
    static bool PreTranslateMessage(QEvent* event);

private:
    void WatchInputOf(QObject* child);
    void Show(const QString& path);
    void OnLoadFinished(bool ok);
    void OnRenderProcessEnded();
    void OnTimeLimit();
    void EndStuckPage();

    QString m_strPath;
    // Owned: the page goes before its profile.
    std::unique_ptr<platform::webpage::MailPageProfile> m_pProfile;
    std::unique_ptr<platform::webpage::MailPage> m_pPage;
    bool m_bLoading = false;
    // Set while an ended render process goes: the page asked for meanwhile loads after it.
    bool m_bEnding = false;
    QElapsedTimer m_loadTime;
    QTimer m_timeLimit;
};
