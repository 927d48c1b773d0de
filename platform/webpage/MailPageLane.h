#pragma once
// One page of the page printer: lays out one job at a time on a page of its own, in a render
// process of its own, within the job's limits. A page that takes longer than its time limit,
// whose render process grows past its memory limit, or whose render process ends (a crash)
// fails with the reason; the page is deleted, which has the engine end its render process, and
// the next job gets a new page and process once that one has gone. A job after one that went
// well is written into the page's document (MailPage::Write) rather than loaded. Everything runs
// on the engine's signals and the lane's timers: the lane never waits.
//
// Threads: the page printer's (the GUI thread).
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWebEnginePage>

#include <memory>

namespace platform::webpage {

class MailPage;
class MailPageProfile;
struct MailPageJob;

class MailPageLane : public QObject {
    Q_OBJECT
public:
    MailPageLane(MailPageProfile& profile, QObject* parent);
    ~MailPageLane() override;

    // No job is laid out, and no ended render process is still going.
    bool Idle() const;
    // Lays out and prints `job` (the lane is idle).
    void Start(std::shared_ptr<MailPageJob> job);
    // Ends the job being laid out, if any, with `failure` (`stopped`: by CancelAll).
    void EndJob(const QString& failure, bool stopped = false);

signals:
    // The lane has become idle.
    void Freed();

private:
    void OnLoadFinished(bool ok);
    void CheckStalledLoad();
    void ReadAndPrint();
    void OnPrinted(quint64 serial, const QByteArray& pdf);
    void OnRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status);
    void CheckMemory();
    void OnTimeLimit();
    void Finish(const QString& failure, const QByteArray& pdf = {}, bool stopped = false);
    void EndPage();
    void DeletePage(MailPage* page);
    void CheckEnding();
    MailPage& Page();

    // How long the next job waits at most for an ended page's render process to go, and how
    // often it looks.
    static constexpr int kEndingWaitMs = 3000;
    static constexpr int kEndingCheckMs = 50;
    // How often the render process's memory is looked at while a page is laid out.
    static constexpr int kMemoryCheckMs = 200;
    // How often a page's load is looked at while it goes on: once its document has been read,
    // the lane stops what is still loading and prints the page. The engine at times never ends
    // the load of a mail whose parts it refused (a frame, a refresh, remote content), and the
    // page waited for its time limit (60 s) and failed.
    static constexpr int kStalledLoadMs = 3000;

    MailPageProfile& m_profile;
    QPointer<MailPage> m_page;
    std::shared_ptr<MailPageJob> m_current;
    quint64 m_serial = 0;  // of the current job; a callback of an earlier one is ignored
    bool m_loaded = false;
    bool m_loadStopped = false;  // the lane stopped the current page's stalled load
    QString m_text;              // of the current job's page
    QTimer m_timeLimit;
    QTimer m_memoryCheck;
    QTimer m_stallCheck;
    quint64 m_printing = 0;             // the job whose print has not answered yet, if any
    QPointer<MailPage> m_printingPage;  // a page ended while it printed, until its print ends
    qint64 m_endingPid = 0;  // the render process of the page ended last, until it has gone
    QElapsedTimer m_endingClock;
    QTimer m_endingCheck;
};

}  // namespace platform::webpage
