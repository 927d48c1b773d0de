#include "platform/webpage/MailPage.h"

#include "platform/webpage/MailPageProfile.h"
#include "platform/webpage/MailPageSource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include <csignal>

namespace platform::webpage {
namespace {

// Whether a page's HTML sets what its document keeps after the page is written over: a refresh
// still pending, a security policy, a language, a style set. The headers of a mail's Word and
// Outlook HTML (Content-Type, X-UA-Compatible) set nothing kept.
bool LeavesState(const QString& html)
{
    static const QRegularExpression kHttpEquiv(
        QStringLiteral("http-equiv\\s*=\\s*[\"']?\\s*([-a-z]*)"),
        QRegularExpression::CaseInsensitiveOption);
    for (QRegularExpressionMatchIterator found = kHttpEquiv.globalMatch(html); found.hasNext();) {
        const QString name = found.next().captured(1).toLower();
        if (name != QLatin1String("content-type") && name != QLatin1String("x-ua-compatible"))
            return true;
    }
    return false;
}

// A script of ours that writes a page's HTML into the document shown, in place of what it
// held, under the page's URL (of the same origin), and answers how far the document has
// loaded. The page's own scripts never run: the page's world has no JavaScript.
QString WriteScript(const QUrl& url, const QString& html, bool collect)
{
    const QByteArray arguments = QJsonDocument(
                                     QJsonArray{url.toString(QUrl::FullyEncoded), html, collect})
                                     .toJson(QJsonDocument::Compact);
    return QStringLiteral(
               "(function (page) {"
               "  if (page[2] && typeof gc === 'function') gc();"
               "  history.replaceState(null, '', page[0]);"
               "  document.open();"
               "  document.write(page[1]);"
               "  document.close();"
               "  return document.readyState;"
               "})(%1)")
        .arg(QString::fromUtf8(arguments));
}

}  // namespace

MailPage::MailPage(MailPageProfile& profile, QObject* parent)
    : QWebEnginePage(profile.Profile(), parent),
      m_owner(profile)
{
    connect(this, &QWebEnginePage::loadingChanged, this, &MailPage::OnLoadingChanged);
    // Connected before any owner's slot: a load the owner starts on this signal starts anew.
    connect(this, &QWebEnginePage::renderProcessTerminated, this, [this] {
        m_loading.clear();
        m_writable = false;
        m_writtenCheck.stop();
    });
    m_writtenCheck.setInterval(kWrittenCheckMs);
    connect(&m_writtenCheck, &QTimer::timeout, this, &MailPage::CheckWritten);
}

MailPage::~MailPage()
{
    m_owner.Forget(m_shown);
}

void MailPage::Show(std::shared_ptr<const MailPageSource> source)
{
    m_writable = false;
    m_writing = false;
    m_writtenCheck.stop();
    ServeInstead(std::move(source));
    if (m_loading.isEmpty())
        LoadShown();
}

void MailPage::ServeInstead(std::shared_ptr<const MailPageSource> source)
{
    m_shownKept = LeavesState(source->html);
    m_owner.Forget(m_shown);
    m_shown = m_owner.Serve(std::move(source));
}

bool MailPage::CanWrite(const MailPageSource& source) const
{
    return m_writable && m_loading.isEmpty() && !m_writing && m_written < kWritesPerDocument
           && source.html.size() <= kMostWrittenChars;
}

void MailPage::Write(std::shared_ptr<const MailPageSource> source)
{
    m_writable = false;
    ServeInstead(std::move(source));
    ++m_written;
    m_writing = true;
    const quint64 serial = ++m_writeSerial;
    runJavaScript(
        WriteScript(m_shown, m_owner.PageHtml(m_shown), m_written % kWritesPerCollection == 0),
        QWebEngineScript::ApplicationWorld,
        [this, alive = std::weak_ptr<bool>(m_alive), serial](const QVariant& state) {
            if (alive.lock())
                OnWritten(serial, state);
        });
}

void MailPage::StopLoad()
{
    triggerAction(QWebEnginePage::Stop);
    if (!m_writing)
        return;  // a load ends itself, stopped
    m_writing = false;
    m_writtenCheck.stop();
    // Not from inside the caller's own step; what the page still held stays out of the next.
    QTimer::singleShot(0, this, [this, serial = m_writeSerial] {
        if (serial == m_writeSerial && !m_writing && m_loading.isEmpty())
            emit ShownLoaded(false);
    });
}

void MailPage::OnWritten(quint64 serial, const QVariant& state)
{
    if (serial != m_writeSerial || !m_writing)
        return;
    const QString read = state.toString();
    if (read == QLatin1String("complete")) {
        EndWritten();
    } else if (read.isEmpty()) {
        // The script failed: the page is loaded the usual way.
        m_writing = false;
        if (m_loading.isEmpty())
            LoadShown();
    } else {
        m_writtenCheck.start();
    }
}

void MailPage::CheckWritten()
{
    const quint64 serial = m_writeSerial;
    runJavaScript(QStringLiteral("document.readyState"), QWebEngineScript::ApplicationWorld,
                  [this, alive = std::weak_ptr<bool>(m_alive), serial](const QVariant& state) {
                      if (alive.lock() && serial == m_writeSerial && m_writing
                          && state.toString() == QLatin1String("complete"))
                          EndWritten();
                  });
}

void MailPage::EndWritten()
{
    m_writing = false;
    m_writtenCheck.stop();
    EndShown(true);
}

void MailPage::EndShown(bool ok)
{
    m_writable = ok && !m_shownKept;
    emit ShownLoaded(ok);
}

void MailPage::LoadShown()
{
    m_loading = m_shown;
    load(m_shown);
}

bool MailPage::EndRenderProcess()
{
    const qint64 pid = renderProcessPid();
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

void MailPage::OnLoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (info.url() != m_loading || info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return;
    m_loading.clear();
    if (info.url() != m_shown) {
        LoadShown();  // an earlier page has ended; the one asked for since loads now
        return;
    }
    m_written = 0;
    EndShown(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
}

bool MailPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Only our own load of the page: a link, a form, a refresh or a frame of the mail never
    // navigates, here or anywhere else.
    return isMainFrame && url == m_loading && type == NavigationTypeTyped;
}

QWebEnginePage* MailPage::createWindow(WebWindowType)
{
    return nullptr;
}

void MailPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                        const QString&)
{
}

}  // namespace platform::webpage
