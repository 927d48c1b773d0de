#pragma once
// Lays out pages in the engine and prints them to PDF, one at a time, each within limits: a
// page that takes longer than its time limit, whose render process grows past its memory limit,
// or whose render process ends (a crash) fails with the reason, its render process is ended, and
// the next page gets a new one. The printer's own thread (the GUI thread) never waits on a
// page: everything runs on the engine's signals.
//
// Threads: made and deleted on the GUI thread. Print and CancelAll may be called from any
// thread; a worker waits for its result, a call on the GUI thread waits in a local event loop.
#include <QByteArray>
#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWebEnginePage>

#include <atomic>
#include <deque>
#include <memory>

namespace platform::webpage {

class MailPage;
class MailPageProfile;
struct MailPageSource;

struct MailPageLimits {
    int timeLimitMs = 60 * 1000;
    qint64 memoryLimitBytes = qint64{2048} * 1024 * 1024;  // of the page's render process
};

struct PrintedPage {
    QByteArray pdf;        // empty when the page failed
    QString text;          // the page's text as laid out
    QString failure;       // why there is no PDF, in words for the user; empty on success
    bool stopped = false;  // failed by CancelAll
};

class MailPagePrinter : public QObject {
    Q_OBJECT
public:
    explicit MailPagePrinter(QObject* parent = nullptr);
    ~MailPagePrinter() override;

    // Lays out `source` and prints it on `layout`, backgrounds included, within `limits`. A print
    // asked for since `cancels` (Cancels() when the caller began, before it made `source`) was
    // followed by CancelAll fails as stopped at once.
    PrintedPage Print(std::shared_ptr<const MailPageSource> source, const QPageLayout& layout,
                      const MailPageLimits& limits, quint64 cancels);
    PrintedPage Print(std::shared_ptr<const MailPageSource> source, const QPageLayout& layout,
                      const MailPageLimits& limits = {});

    // Every print waiting or running, or asked for by a caller that began before, ends now,
    // failed as stopped.
    void CancelAll();
    // How many times CancelAll was called.
    quint64 Cancels() const { return m_cancels.load(); }

    // How often the render process's memory is looked at while a page is laid out.
    static constexpr int kMemoryCheckMs = 200;

private:
    struct Job;

    void Enqueue(std::shared_ptr<Job> job);
    void StartNext();
    void OnLoadFinished(bool ok);
    void ReadAndPrint();
    void OnPrinted(quint64 serial, const QByteArray& pdf);
    void OnRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status);
    void CheckMemory();
    void OnTimeLimit();
    void Finish(const QString& failure, const QByteArray& pdf = {}, bool stopped = false);
    void EndPage();
    void OnPageEnded();
    MailPage& Page();

    // How long the next page waits at most for an ended render process to go.
    static constexpr int kEndingWaitMs = 3000;

    std::unique_ptr<MailPageProfile> m_profile;
    QPointer<MailPage> m_page;
    QPointer<MailPage> m_ending;  // its render process ended, not yet gone
    std::deque<std::shared_ptr<Job>> m_queue;
    std::shared_ptr<Job> m_current;
    quint64 m_serial = 0;  // of the current job; a callback of an earlier one is ignored
    bool m_loaded = false;
    QString m_text;  // of the current job's page
    QTimer m_timeLimit;
    QTimer m_memoryCheck;
    std::atomic<quint64> m_cancels{0};
};

}  // namespace platform::webpage
