#include "shell/Chtmlpreview.h"

#include "platform/mailapi/ItemPrint.h"
#include "platform/system/GuiThreadCall.h"
#include "platform/webpage/MailPage.h"
#include "platform/webpage/MailPagePrinter.h"
#include "platform/webpage/MailPageProfile.h"
#include "platform/webpage/MailPageSource.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>

Chtmlpreview::Chtmlpreview(QWidget* parent)
    : QWebEngineView(parent),
      m_pProfile(std::make_unique<platform::webpage::MailPageProfile>()),
      m_pPage(std::make_unique<platform::webpage::MailPage>(*m_pProfile))
{
    setPage(m_pPage.get());
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(m_pPage.get(), &platform::webpage::MailPage::ShownLoaded, this,
            &Chtmlpreview::OnLoadFinished);
    connect(m_pPage.get(), &QWebEnginePage::renderProcessTerminated, this,
            &Chtmlpreview::OnRenderProcessEnded);
    m_timeLimit.setSingleShot(true);
    connect(&m_timeLimit, &QTimer::timeout, this, &Chtmlpreview::OnTimeLimit);
    installEventFilter(this);
    for (QObject* child : children())
        WatchInputOf(child);
}

Chtmlpreview::~Chtmlpreview()
{
    setPage(nullptr);
    m_pPage.reset();
}

void Chtmlpreview::Navigate(const QString& path)
{
    // Queued: the handler may call from a loader thread, and never waits for the page.
    platform::PostToThreadOf(this, [this, path] { Navigate2(path); });
}

void Chtmlpreview::Navigate2(const QString& path)
{
    const bool stuck = m_bLoading && m_loadTime.elapsed() > kStuckMs;
    m_strPath = path;
    m_bLoading = true;
    m_loadTime.start();
    m_timeLimit.start(platform::mailapi::ItemPrintLimits().timeLimitMs);
    if (stuck)
        EndStuckPage();  // the page loads once its render process has gone
    else if (!m_bEnding)
        Show(path);
}

void Chtmlpreview::Show(const QString& path)
{
    m_pPage->Show(platform::webpage::MailPageSource::FromFile(path));
}

void Chtmlpreview::OnLoadFinished(bool ok)
{
    if (!m_bLoading || m_bEnding)
        return;
    m_bLoading = false;
    m_timeLimit.stop();
    emit PageLoaded(ok);
}

void Chtmlpreview::OnRenderProcessEnded()
{
    // A crash, or a page we ended: a load sent to the ending process would be lost.
    const bool wasEnding = m_bEnding;
    m_bEnding = false;
    if (wasEnding && m_bLoading)
        Show(m_strPath);
    else
        OnLoadFinished(false);
}

void Chtmlpreview::OnTimeLimit()
{
    // Past the limit the page is left: the pane shows nothing.
    m_bLoading = false;
    EndStuckPage();
    emit PageLoaded(false);
}

void Chtmlpreview::EndStuckPage()
{
    if (!m_bEnding)
        m_bEnding = m_pPage->EndRenderProcess();
    if (!m_bEnding && m_bLoading)
        Show(m_strPath);
}

void Chtmlpreview::WatchInputOf(QObject* child)
{
    // The engine draws the page in a child widget of its own, made when the page first shows;
    // the keys and clicks go to it.
    if (child->isWidgetType())
        child->installEventFilter(this);
}

bool Chtmlpreview::PreTranslateMessage(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape
               || key == Qt::Key_Backspace;
    }
    case QEvent::MouseButtonRelease:
        // Following a link happens on the left button's release.
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::MouseButtonDblClick: {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        return button == Qt::LeftButton || button == Qt::RightButton;
    }
    case QEvent::MouseButtonPress:
        return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

bool Chtmlpreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::ChildAdded)
        WatchInputOf(static_cast<QChildEvent*>(event)->child());
    if (PreTranslateMessage(event)) {
        event->accept();
        return true;
    }
    return QWebEngineView::eventFilter(watched, event);
}
