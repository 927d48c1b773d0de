#include "platform/webpage/MailPage.h"

#include "platform/webpage/MailPageProfile.h"
#include "platform/webpage/MailPageSource.h"

#include <QWebEngineProfile>

#include <csignal>

namespace platform::webpage {

MailPage::MailPage(MailPageProfile& profile, QObject* parent)
    : QWebEnginePage(profile.Profile(), parent), m_owner(profile)
{
    connect(this, &QWebEnginePage::loadingChanged, this, &MailPage::OnLoadingChanged);
}

MailPage::~MailPage()
{
    m_owner.Forget(m_shown);
}

void MailPage::Show(std::shared_ptr<const MailPageSource> source)
{
    m_owner.Forget(m_shown);
    m_shown = m_owner.Serve(std::move(source));
    load(m_shown);
}

bool MailPage::EndRenderProcess()
{
    const qint64 pid = renderProcessPid();
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

void MailPage::OnLoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (info.url() != m_shown || info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return;
    emit ShownLoaded(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
}

bool MailPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Only our own load of the page: a link, a form, a refresh or a frame of the mail never
    // navigates, here or anywhere else.
    return isMainFrame && url == m_shown && type == NavigationTypeTyped;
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
