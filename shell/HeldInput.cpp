#include "shell/HeldInput.h"

#include "platform/system/GuiThreadCall.h"

#include <QCoreApplication>
#include <QWindow>

namespace shell {
namespace {

bool IsClick(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
           || type == QEvent::MouseButtonDblClick;
}

bool IsHeld(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

}  // namespace

HeldInput::HeldInput(QWidget* window, const QList<QPointer<QWidget>>& clicksThatWait)
    : m_window(window),
      m_clicksThatWait(clicksThatWait)
{
    if (m_window != nullptr)
        QCoreApplication::instance()->installEventFilter(this);
}

HeldInput::~HeldInput()
{
    StopHolding();
}

void HeldInput::StopHolding()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    m_window = nullptr;
}

bool HeldInput::eventFilter(QObject* watched, QEvent* event)
{
    platform::SeeEventFromAnyThread(event);
    if (m_window == nullptr)
        return false;
    // The window's close box; a close the program itself makes goes through.
    const bool userClose = event->type() == QEvent::Close && watched == m_window->windowHandle();
    if (!userClose && (!IsHeld(event->type()) || !BelongsToWindow(watched)))
        return false;
    if (IsClick(event->type()))
        Keep(watched, *static_cast<QMouseEvent*>(event));
    event->ignore();
    return true;
}

// The window itself (its input arrives there first), a widget of it, or what such a widget owns
// (the actions whose shortcuts it offers).
bool HeldInput::BelongsToWindow(QObject* object) const
{
    if (object == m_window->windowHandle())
        return true;
    for (QObject* owner = object; owner != nullptr; owner = owner->parent()) {
        if (owner->isWidgetType())
            return static_cast<QWidget*>(owner)->window() == m_window;
    }
    return false;
}

// A click as the window got it (a real mouse) or as a widget of it got it (sent to the widget).
void HeldInput::Keep(QObject* receiver, const QMouseEvent& click)
{
    const bool toWindow = receiver == m_window->windowHandle();
    QWidget* target = toWindow ? m_window->childAt(click.position().toPoint())
                               : qobject_cast<QWidget*>(receiver);
    if (!IsWaitingPane(target))
        return;
    const QPointF windowPos = toWindow ? click.position()
                                       : target->mapTo(m_window.data(), click.position());
    const QPointF local = toWindow ? target->mapFrom(m_window.data(), click.position())
                                   : click.position();
    m_clicks.push_back(
        {target, std::make_unique<QMouseEvent>(
                     click.type(), local, windowPos, click.globalPosition(), click.button(),
                     click.buttons(), click.modifiers(), click.pointingDevice())});
}

// Whether `target` is one of the panes whose clicks wait, or inside one.
bool HeldInput::IsWaitingPane(const QWidget* target) const
{
    if (target == nullptr)
        return false;
    for (const QPointer<QWidget>& pane : m_clicksThatWait) {
        if (pane != nullptr && (pane == target || pane->isAncestorOf(target)))
            return true;
    }
    return false;
}

void HeldInput::Replay()
{
    std::vector<Click> clicks;
    clicks.swap(m_clicks);
    for (Click& click : clicks) {
        if (click.pane != nullptr)
            QCoreApplication::postEvent(click.pane, click.event.release());  // the queue owns it
    }
}

}  // namespace shell
