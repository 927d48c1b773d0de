/*
 * A vertical splitter whose only child at first is a stacked lower pane. SetUpperPane later puts
 * the item list above it at index 0. AddView fills the stack in order, and SwitchView picks a view
 * by that order. The collapse and restore methods change the row sizes and m_bTracking, which each
 * bar handle reads on every mouse event.
 */
#include "shell/CSplitterwndmails.h"

#include <QMouseEvent>
#include <QSplitterHandle>
#include <QStackedWidget>

namespace {
constexpr int kUpperRowHeight = 200;  // height of the item list while browsing
}

// The bar between the rows; it ignores the mouse while the splitter's m_bTracking is 0.
class CSplitterwndmails::TrackingHandle : public QSplitterHandle {
public:
    TrackingHandle(Qt::Orientation orientation, CSplitterwndmails* parent)
        : QSplitterHandle(orientation, parent),
          m_owner(parent)
    {
    }

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // Accepting the event and returning true keeps it from QSplitterHandle, so no drag can
            // start.
            if (m_owner->m_bTracking == 0) {
                event->accept();
                return true;
            }
            break;
        case QEvent::Enter:
            // The cursor is chosen only when the pointer enters, so a change of m_bTracking shows
            // on the next entry.
            setCursor(m_owner->m_bTracking == 0 ? Qt::ArrowCursor : Qt::SplitVCursor);
            break;
        default:
            break;
        }
        return QSplitterHandle::event(event);
    }

private:
    CSplitterwndmails* m_owner;
};

CSplitterwndmails::CSplitterwndmails(QWidget* parent) : QSplitter(Qt::Vertical, parent)
{
    setObjectName(QStringLiteral("rightSplitter"));
    // This lets setSizes give the list row a height of 0 when collapsing.
    setChildrenCollapsible(true);
    m_pLowerPane = new QStackedWidget(this);
    m_pLowerPane->setObjectName(QStringLiteral("lowerPane"));
    addWidget(m_pLowerPane);
}

CSplitterwndmails::~CSplitterwndmails() = default;

QSplitterHandle* CSplitterwndmails::createHandle()
{
    return new TrackingHandle(orientation(), this);
}

void CSplitterwndmails::SetUpperPane(QWidget* upper)
{
    insertWidget(0, upper);
    // Extra height from a resize goes to the lower pane, so the list keeps its height.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    // A height of 600 gives {200, 400}; a still-small height of 100 gives {200, 200}.
    setSizes({kUpperRowHeight, qMax(height() - kUpperRowHeight, kUpperRowHeight)});
}

bool CSplitterwndmails::AddView(QWidget* view)
{
    if (view == nullptr)
        return false;
    m_pLowerPane->addWidget(view);
    m_Views.push_back(view);
    // Each added view becomes the current one, so the last one added is shown.
    m_nCurrent = static_cast<int>(m_Views.size()) - 1;
    m_pLowerPane->setCurrentWidget(view);
    return true;
}

QWidget* CSplitterwndmails::SwitchView(int index)
{
    if (index < 0 || index >= static_cast<int>(m_Views.size()))
        return nullptr;
    QWidget* view = m_Views[static_cast<size_t>(index)];
    m_pLowerPane->setCurrentWidget(view);
    m_nCurrent = index;
    return view;
}

QWidget* CSplitterwndmails::CurrentView() const
{
    return m_pLowerPane->currentWidget();
}

void CSplitterwndmails::CollapseUpperPane()
{
    if (count() < 2)
        return;
    m_bTracking = 0;
    // The list's height goes to the lower row, so {200, 400} becomes {0, 600}.
    setSizes({0, sizes().value(0) + sizes().value(1)});
}

void CSplitterwndmails::RestoreUpperPane()
{
    m_bTracking = 1;
    if (count() >= 2) {
        const int total = sizes().value(0) + sizes().value(1);
        // A total of 600 gives {200, 400}; a total under 200 leaves the lower row at 0.
        setSizes({kUpperRowHeight, qMax(total - kUpperRowHeight, 0)});
    }
    // Shows the first view added, even when there is no upper pane.
    SwitchView(0);
}
