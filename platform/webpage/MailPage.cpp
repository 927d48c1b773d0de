#include "platform/webpage/MailPage.h"

#include "platform/webpage/MailPageProfile.h"
#include "platform/webpage/MailPageSource.h"

#include <QWebEngineProfile>

#include <csignal>

namespace platform::webpage {

MailPage::MailPage(MailPageProfile& profile, QObject* parent)
    : QWebEnginePage(profile.Profile(), parent),
      m_owner(profile)
{
    connect(this, &QWebEnginePage::loadingChanged, this, &MailPage::OnLoadingChanged);
    // Connected before any owner's slot: a load the owner starts on this signal starts anew.
    connect(this, &QWebEnginePage::renderProcessTerminated, this, [this] { m_loading.clear(); });
}

MailPage::~MailPage()
{
    m_owner.Forget(m_shown);
}

void MailPage::Show(std::shared_ptr<const MailPageSource> source)
{
    m_owner.Forget(m_shown);
    m_shown = m_owner.Serve(std::move(source));
    if (m_loading.isEmpty())
        LoadShown();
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
    if (info.url() != m_shown)
        LoadShown();  // an earlier page has ended; the one asked for since loads now
    else
        emit ShownLoaded(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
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
