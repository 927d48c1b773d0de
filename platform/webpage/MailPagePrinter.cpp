#include "platform/webpage/MailPagePrinter.h"

#include "platform/mailformat/MailPageHtml.h"
#include "platform/system/GuiThreadCall.h"
#include "platform/webpage/MailPage.h"
#include "platform/webpage/MailPageProfile.h"
#include "platform/webpage/MailPageSource.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QRectF>
#include <QThread>
#include <QWebEngineScript>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace platform::webpage {

// One print: made by the caller, carried out on the printer's thread, answered once.
struct MailPagePrinter::Job {
    std::shared_ptr<const MailPageSource> source;
    QPageLayout layout;
    MailPageLimits limits;
    quint64 cancels = 0;             // CancelAll calls when the caller began
    std::function<void()> whenDone;  // on the printer's thread, after the answer

    std::mutex lock;
    std::condition_variable answered;
    bool done = false;
    PrintedPage result;

    void Answer(PrintedPage page)
    {
        {
            std::lock_guard guard(lock);
            if (done)
                return;
            result = std::move(page);
            done = true;
        }
        answered.notify_all();
        if (whenDone)
            whenDone();
    }
};

namespace {

// How much longer than its time limit a worker waits for the answer of a job before it gives
// up on a printer that no longer answers (its thread is stuck).
constexpr auto kAnswerGrace = std::chrono::seconds(30);

const QString kStopped = QStringLiteral("Stopped.");

// The resident memory of a process, in bytes; 0 when unknown.
qint64 ResidentBytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// A script of ours (the page's own never run) that makes the page as narrow as its content lets
// it, and zooms it out when even that is wider than the paper: a table or a picture of fixed
// width, wider than the page, prints smaller instead of being cut at the page's edge, as a
// browser's shrink-to-fit does. Chromium shrinks only so far itself, and shrinks the header block
// with the rest. The width the page needs is the larger of its narrowest layout and what runs past
// its edge when laid out as wide as it prints: content centred in a wider box (a card around a
// long link) runs past by more the wider the page, half as fast as the page grows, so the width
// is widened by twice the part past the edge until nothing is (a few steps at most). Content
// that runs past by as much however wide the page is (a box of width 100% with padding) fits at
// no width: there the narrowest layout counts, as it would without these steps, rather than
// shrinking the page further at each one. One pixel more keeps an edge that falls on a fraction
// of a pixel on the paper. The header block is zoomed
// back: it keeps its size, and spans the paper.
QString FitScript(const QPageLayout& layout)
{
    const double printablePx = layout.paintRect(QPageLayout::Inch).width() * 96;
    return QStringLiteral(
               "(function (fit, headerName) {"
               "  var root = document.documentElement;"
               "  var width = root.style.width;"
               "  function extent(px) {"
               "    root.style.width = px + 'px';"
               "    var taken = root.scrollWidth;"
               "    root.style.width = width;"
               "    return taken;"
               "  }"
               "  var narrowest = extent(1);"
               "  var needed = Math.max(narrowest, extent(fit));"
               "  var fits = needed <= fit;"
               "  for (var step = 0; step < 4 && !fits; ++step) {"
               "    var taken = extent(needed);"
               "    fits = taken <= needed;"
               "    if (!fits) needed += 2 * (taken - needed);"
               "  }"
               "  if (!fits) needed = narrowest;"
               "  if (needed <= fit) return needed;"
               "  root.style.zoom = String(fit / (needed + 1));"
               "  var header = document.querySelector(headerName);"
               "  if (header) header.style.setProperty('zoom', String((needed + 1) / fit), "
               "'important');"
               "  return needed;"
               "})(%1, '%2')")
        .arg(printablePx, 0, 'f', 1)
        .arg(mailformat::MailPageHtml::kHeaderElement);
}

// A script of ours that keeps the page on the paper of the run: a mail's page rules ("@page {
// size: A3 }") would choose another paper. Our rules come last, so they win over the mail's, even
// over those it marks important.
QString PaperScript()
{
    return QStringLiteral(
        "(function () {"
        "  var style = document.createElement('style');"
        "  style.textContent = ['', ':first', ':left', ':right', ':blank']"
        "      .map(function (page) { return '@page ' + page + ' { size: auto !important }'; "
        "}).join(' ');"
        "  document.documentElement.appendChild(style);"
        "})();");
}

QString Seconds(int ms)
{
    return QString::number((ms + 999) / 1000);
}

}  // namespace

MailPagePrinter::MailPagePrinter(QObject* parent)
    : QObject(parent),
      m_profile(std::make_unique<MailPageProfile>())
{
    m_timeLimit.setSingleShot(true);
    connect(&m_timeLimit, &QTimer::timeout, this, &MailPagePrinter::OnTimeLimit);
    m_memoryCheck.setInterval(kMemoryCheckMs);
    connect(&m_memoryCheck, &QTimer::timeout, this, &MailPagePrinter::CheckMemory);
}

MailPagePrinter::~MailPagePrinter()
{
    const QString ending = QStringLiteral("The program is ending.");
    if (m_current)
        m_current->Answer({{}, {}, ending});
    for (const std::shared_ptr<Job>& job : m_queue)
        job->Answer({{}, {}, ending});
    // Every page, those ended and waiting for deletion too, goes before its profile.
    qDeleteAll(findChildren<MailPage*>(Qt::FindDirectChildrenOnly));
}

PrintedPage MailPagePrinter::Print(std::shared_ptr<const MailPageSource> source,
                                   const QPageLayout& layout, const MailPageLimits& limits)
{
    return Print(std::move(source), layout, limits, Cancels());
}

PrintedPage MailPagePrinter::Print(std::shared_ptr<const MailPageSource> source,
                                   const QPageLayout& layout, const MailPageLimits& limits,
                                   quint64 cancels)
{
    auto job = std::make_shared<Job>();
    job->source = std::move(source);
    job->layout = layout;
    job->limits = limits;
    job->cancels = cancels;
    if (QThread::currentThread() == thread()) {
        QEventLoop loop;
        job->whenDone = [&loop] { loop.quit(); };
        Enqueue(job);
        std::unique_lock wait(job->lock);
        const bool done = job->done;
        wait.unlock();
        if (!done)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        return job->result;
    }
    platform::PostToThreadOf(this, [this, job] { Enqueue(job); });
    std::unique_lock wait(job->lock);
    const auto patience = std::chrono::milliseconds(limits.timeLimitMs) + kAnswerGrace;
    if (!job->answered.wait_for(wait, patience, [&job] { return job->done; }))
        return {{}, {}, QStringLiteral("The page printer did not answer.")};
    return job->result;
}

void MailPagePrinter::CancelAll()
{
    ++m_cancels;
    platform::CallOnThreadOf(this, [this] {
        std::deque<std::shared_ptr<Job>> waiting;
        waiting.swap(m_queue);
        for (const std::shared_ptr<Job>& job : waiting)
            job->Answer({{}, {}, kStopped, true});
        if (m_current) {
            EndPage();
            Finish(kStopped, {}, true);
        }
    });
}

void MailPagePrinter::Enqueue(std::shared_ptr<Job> job)
{
    if (job->cancels != Cancels()) {
        job->Answer({{}, {}, kStopped, true});
        return;
    }
    m_queue.push_back(std::move(job));
    if (!m_current)
        StartNext();
}

void MailPagePrinter::StartNext()
{
    if (m_current || m_ending || m_queue.empty())
        return;
    m_current = m_queue.front();
    m_queue.pop_front();
    ++m_serial;
    m_loaded = false;
    m_text.clear();
    m_timeLimit.start(m_current->limits.timeLimitMs);
    m_memoryCheck.start();
    Page().Show(m_current->source);
}

MailPage& MailPagePrinter::Page()
{
    if (!m_page) {
        m_page = new MailPage(*m_profile, this);
        connect(m_page, &MailPage::ShownLoaded, this, &MailPagePrinter::OnLoadFinished);
        connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
                &MailPagePrinter::OnRenderProcessTerminated);
    }
    return *m_page;
}

void MailPagePrinter::OnLoadFinished(bool ok)
{
    // A refused navigation of the page (a refresh) ends a load too: only the first end counts.
    if (!m_current || m_loaded)
        return;
    m_loaded = true;
    if (!ok) {
        Finish(QStringLiteral("The item could not be laid out for printing."));
        return;
    }
    const quint64 serial = m_serial;
    m_page->runJavaScript(PaperScript() + FitScript(m_current->layout),
                          QWebEngineScript::ApplicationWorld, [this, serial](const QVariant&) {
                              if (serial == m_serial && m_page)
                                  ReadAndPrint();
                          });
}

void MailPagePrinter::ReadAndPrint()
{
    const quint64 serial = m_serial;
    const QPageLayout layout = m_current->layout;
    m_page->toPlainText([this, serial, layout](const QString& text) {
        if (serial != m_serial || !m_page)
            return;
        m_text = text;
        m_page->printToPdf([this, serial](const QByteArray& pdf) { OnPrinted(serial, pdf); },
                           layout);
    });
}

void MailPagePrinter::OnPrinted(quint64 serial, const QByteArray& pdf)
{
    if (serial != m_serial || !m_current)
        return;
    if (pdf.isEmpty())
        Finish(QStringLiteral("The item could not be printed."));
    else
        Finish({}, pdf);
}

void MailPagePrinter::OnRenderProcessTerminated(
    QWebEnginePage::RenderProcessTerminationStatus status)
{
    if (!m_current)
        return;
    EndPage();
    Finish(status == QWebEnginePage::CrashedTerminationStatus
               ? QStringLiteral("The item's page could not be laid out: the engine crashed on it.")
               : QStringLiteral("The item's page could not be laid out: the engine ended."));
}

void MailPagePrinter::CheckMemory()
{
    if (!m_current || !m_page)
        return;
    const qint64 limit = m_current->limits.memoryLimitBytes;
    if (ResidentBytes(m_page->renderProcessPid()) <= limit)
        return;
    EndPage();
    Finish(QStringLiteral("The item's page needs more than %1 MB to be laid out.")
               .arg(limit / (1024 * 1024)));
}

void MailPagePrinter::OnTimeLimit()
{
    if (!m_current)
        return;
    const int limit = m_current->limits.timeLimitMs;
    EndPage();
    Finish(QStringLiteral("The item's page was not laid out within %1 s.").arg(Seconds(limit)));
}

void MailPagePrinter::EndPage()
{
    if (!m_page)
        return;
    MailPage* page = m_page;
    m_page = nullptr;
    disconnect(page, nullptr, this, nullptr);
    if (!page->EndRenderProcess()) {
        page->deleteLater();
        return;
    }
    // The next page waits until this one's process is gone: Chromium could give it the same one.
    m_ending = page;
    connect(page, &QWebEnginePage::renderProcessTerminated, this, &MailPagePrinter::OnPageEnded);
    QTimer::singleShot(kEndingWaitMs, page, [this] { OnPageEnded(); });
}

void MailPagePrinter::OnPageEnded()
{
    if (m_ending)
        m_ending->deleteLater();
    m_ending = nullptr;
    StartNext();
}

void MailPagePrinter::Finish(const QString& failure, const QByteArray& pdf, bool stopped)
{
    m_timeLimit.stop();
    m_memoryCheck.stop();
    ++m_serial;
    std::shared_ptr<Job> job = std::move(m_current);
    m_current.reset();
    job->Answer({failure.isEmpty() ? pdf : QByteArray(), m_text, failure, stopped});
    // Not from inside the engine's callback that ended this job.
    QTimer::singleShot(0, this, &MailPagePrinter::StartNext);
}

}  // namespace platform::webpage
