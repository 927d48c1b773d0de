#include "platform/webpage/MailPageLane.h"

#include "platform/mailformat/MailPageHtml.h"
#include "platform/webpage/MailPage.h"
#include "platform/webpage/MailPageJob.h"
#include "platform/webpage/MailPageProfile.h"
#include "platform/webpage/MailPageSource.h"

#include <QFile>
#include <QRectF>
#include <QWebEngineScript>

namespace platform::webpage {
namespace {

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

// Whether a process has ended: it is gone, or only waits to be reaped.
bool ProcessGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // "pid (name) state ...": the name may hold spaces and parentheses itself.
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    const QByteArray rest = nameEnd >= 0 ? line.mid(nameEnd + 1).trimmed() : QByteArray();
    return rest.isEmpty() || rest.at(0) == 'Z' || rest.at(0) == 'X';
}

// The width the paper prints, in CSS pixels.
double PrintablePx(const QPageLayout& layout)
{
    return layout.paintRect(QPageLayout::Inch).width() * 96;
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
// back: it keeps its size, and spans the paper. A page that fits as wide as it prints, as most
// do, is left as it is at once: its narrowest layout (every word on a line of its own, in a page
// of long text) would take longer than the rest together.
QString FitScript(const QPageLayout& layout)
{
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
               "  var atFit = extent(fit);"
               "  if (atFit <= fit) return atFit;"
               "  var narrowest = extent(1);"
               "  var needed = Math.max(narrowest, atFit);"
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
        .arg(PrintablePx(layout), 0, 'f', 1)
        .arg(mailformat::MailPageHtml::kHeaderElement);
}

// A script of ours that breaks the words longer than their line (MailPageHtml::kLongWordsRule)
// where a word needs it: where, laid out as wide as it prints, something runs past its box, or
// past the page. Breaking words changes the page only where a word would run past its box, but
// the engine measured a page of long text with it, and printed it, three times slower. Content
// that runs past its box for another reason (a wide picture) gets the rule too, as every page
// did before. Run before FitScript, which then measures the page as it prints.
QString LongWordsScript(const QPageLayout& layout)
{
    return QStringLiteral(
               "(function (fit, rule) {"
               "  var root = document.documentElement;"
               "  var width = root.style.width;"
               "  root.style.width = fit + 'px';"
               "  var past = root.scrollWidth > fit;"
               "  var boxes = document.body ? document.body.getElementsByTagName('*') : [];"
               "  for (var i = -1; i < boxes.length && !past; ++i) {"
               "    var box = i < 0 ? document.body : boxes[i];"
               "    past = box && box.clientWidth > 0 && box.scrollWidth > box.clientWidth + 1;"
               "  }"
               "  root.style.width = width;"
               "  if (!past) return;"
               "  var breaking = document.createElement('style');"
               "  breaking.textContent = rule;"
               "  root.appendChild(breaking);"
               "})(%1, '%2');")
        .arg(PrintablePx(layout), 0, 'f', 1)
        .arg(mailformat::MailPageHtml::kLongWordsRule);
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

// A script of ours that puts the mail's fixed boxes (a "view in your browser" bar, a footer)
// back in the flow of the page, where a mail reader shows them: printed, a fixed box is drawn on
// every page, over the header block and over the lines beneath it.
QString FlowScript()
{
    return QStringLiteral(
        "(function () {"
        "  var all = document.getElementsByTagName('*');"
        "  for (var i = 0; i < all.length; ++i) {"
        "    if (getComputedStyle(all[i]).position === 'fixed')"
        "      all[i].style.setProperty('position', 'static', 'important');"
        "  }"
        "})();");
}

QString Seconds(int ms)
{
    return QString::number((ms + 999) / 1000);
}

}  // namespace

MailPageLane::MailPageLane(MailPageProfile& profile, QObject* parent)
    : QObject(parent),
      m_profile(profile)
{
    m_timeLimit.setSingleShot(true);
    connect(&m_timeLimit, &QTimer::timeout, this, &MailPageLane::OnTimeLimit);
    m_memoryCheck.setInterval(kMemoryCheckMs);
    connect(&m_memoryCheck, &QTimer::timeout, this, &MailPageLane::CheckMemory);
    m_stallCheck.setInterval(kStalledLoadMs);
    connect(&m_stallCheck, &QTimer::timeout, this, &MailPageLane::CheckStalledLoad);
    m_endingCheck.setInterval(kEndingCheckMs);
    connect(&m_endingCheck, &QTimer::timeout, this, &MailPageLane::CheckEnding);
}

MailPageLane::~MailPageLane()
{
    if (m_current)
        m_current->Answer({{}, {}, kProgramEnding});
    // Every page goes before the profile does (an ended one waiting for deletion is a child).
    delete m_page;
    delete m_printingPage;
}

bool MailPageLane::Idle() const
{
    return !m_current && m_endingPid == 0 && !m_printingPage;
}

void MailPageLane::Start(std::shared_ptr<MailPageJob> job)
{
    m_current = std::move(job);
    ++m_serial;
    m_loaded = false;
    m_loadStopped = false;
    m_text.clear();
    m_timeLimit.start(m_current->limits.timeLimitMs);
    m_memoryCheck.start();
    m_stallCheck.start();
    if (m_page && m_page->CanWrite(*m_current->source))
        m_page->Write(m_current->source);
    else
        Page().Show(m_current->source);
}

void MailPageLane::EndJob(const QString& failure, bool stopped)
{
    if (!m_current)
        return;
    EndPage();
    Finish(failure, {}, stopped);
}

MailPage& MailPageLane::Page()
{
    if (!m_page) {
        m_page = new MailPage(m_profile, this);
        connect(m_page, &MailPage::ShownLoaded, this, &MailPageLane::OnLoadFinished);
        connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
                &MailPageLane::OnRenderProcessTerminated);
    }
    return *m_page;
}

void MailPageLane::OnLoadFinished(bool ok)
{
    // A refused navigation of the page (a refresh) ends a load too: only the first end counts.
    if (!m_current || m_loaded)
        return;
    m_loaded = true;
    m_stallCheck.stop();
    if (!ok && !m_loadStopped) {
        Finish(QStringLiteral("The item could not be laid out for printing."));
        return;
    }
    const quint64 serial = m_serial;
    m_page->runJavaScript(PaperScript() + FlowScript() + LongWordsScript(m_current->layout)
                              + FitScript(m_current->layout),
                          QWebEngineScript::ApplicationWorld, [this, serial](const QVariant&) {
                              if (serial == m_serial && m_page)
                                  ReadAndPrint();
                          });
}

void MailPageLane::CheckStalledLoad()
{
    if (!m_current || m_loaded || !m_page)
        return;
    // A load still going at this look (one interval or more after its start) whose document has
    // been read (it is no longer "loading") is taken to be stalled: stopping it ends it, and the
    // page is printed.
    const quint64 serial = m_serial;
    m_page->runJavaScript(QStringLiteral("document.readyState"), QWebEngineScript::ApplicationWorld,
                          [this, serial](const QVariant& state) {
                              const QString read = state.toString();
                              if (serial != m_serial || m_loaded || !m_page || read.isEmpty()
                                  || read == QLatin1String("loading"))
                                  return;
                              m_loadStopped = true;
                              m_page->StopLoad();
                          });
}

void MailPageLane::ReadAndPrint()
{
    const quint64 serial = m_serial;
    const QPageLayout layout = m_current->layout;
    m_page->toPlainText([this, serial, layout](const QString& text) {
        if (serial != m_serial || !m_page)
            return;
        m_text = text;
        m_printing = serial;
        m_page->printToPdf(
            [this, serial](const QByteArray& pdf) {
                if (m_printing == serial)
                    m_printing = 0;
                OnPrinted(serial, pdf);
            },
            layout);
    });
}

void MailPageLane::OnPrinted(quint64 serial, const QByteArray& pdf)
{
    if (serial != m_serial || !m_current)
        return;
    if (pdf.isEmpty())
        Finish(QStringLiteral("The item could not be printed."));
    else
        Finish({}, pdf);
}

void MailPageLane::OnRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status)
{
    EndJob(status == QWebEnginePage::CrashedTerminationStatus
               ? QStringLiteral("The item's page could not be laid out: the engine crashed on it.")
               : QStringLiteral("The item's page could not be laid out: the engine ended."));
}

void MailPageLane::CheckMemory()
{
    if (!m_current || !m_page)
        return;
    const qint64 limit = m_current->limits.memoryLimitBytes;
    if (ResidentBytes(m_page->renderProcessPid()) <= limit)
        return;
    EndJob(QStringLiteral("The item's page needs more than %1 MB to be laid out.")
               .arg(limit / (1024 * 1024)));
}

void MailPageLane::OnTimeLimit()
{
    if (!m_current)
        return;
    EndJob(QStringLiteral("The item's page was not laid out within %1 s.")
               .arg(Seconds(m_current->limits.timeLimitMs)));
}

void MailPageLane::EndPage()
{
    if (!m_page)
        return;
    MailPage* page = m_page;
    m_page = nullptr;
    disconnect(page, nullptr, this, nullptr);
    m_endingClock.start();
    m_endingCheck.start();
    if (m_printing != 0) {
        // The engine crashed now and then on a page deleted while it printed it (a Stop as an
        // item printed): the page goes once its print has ended, or after the wait at most.
        m_printingPage = page;
        return;
    }
    DeletePage(page);
}

void MailPageLane::DeletePage(MailPage* page)
{
    // The engine ends the page's render process itself once the page is gone, busy or not. (A
    // render process killed from outside, after a long layout, made the engine crash later on.)
    const qint64 pid = page->renderProcessPid();
    page->deleteLater();
    if (pid <= 0 || ProcessGone(pid)) {
        m_endingCheck.stop();
        QTimer::singleShot(0, this, [this] {
            if (Idle())
                emit Freed();
        });
        return;
    }
    // The next page waits until this one's process is gone, and its memory with it.
    m_endingPid = pid;
    m_endingClock.start();
}

void MailPageLane::CheckEnding()
{
    if (m_printingPage) {
        if (m_printing != 0 && m_endingClock.elapsed() < kEndingWaitMs)
            return;
        m_printing = 0;
        MailPage* page = m_printingPage;
        m_printingPage = nullptr;
        DeletePage(page);
        return;
    }
    if (m_endingPid == 0)
        return;
    if (!ProcessGone(m_endingPid) && m_endingClock.elapsed() < kEndingWaitMs)
        return;
    m_endingCheck.stop();
    m_endingPid = 0;
    emit Freed();
}

void MailPageLane::Finish(const QString& failure, const QByteArray& pdf, bool stopped)
{
    m_timeLimit.stop();
    m_memoryCheck.stop();
    m_stallCheck.stop();
    ++m_serial;
    std::shared_ptr<MailPageJob> job = std::move(m_current);
    m_current.reset();
    job->Answer({failure.isEmpty() ? pdf : QByteArray(), m_text, failure, stopped});
    // Not from inside the engine's callback that ended this job. (A lane whose page was ended
    // is freed by CheckEnding once the page's process has gone.)
    QTimer::singleShot(0, this, [this] {
        if (Idle())
            emit Freed();
    });
}

}  // namespace platform::webpage
