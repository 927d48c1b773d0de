#pragma once
// Holds back the user's input to one window while a wait dialog stands over it, as a modal
// dialog would: keys, shortcuts, the wheel, moves and the window's close are dropped. A click on
// one of the panes named at construction is not dropped but kept, and Replay() hands it to its
// pane once the wait is over, so that a click on a heading, a row or a folder made during a fill
// is carried out after it. Other windows (a message box or a password prompt the loader asks for)
// get their input as usual. GUI thread only.
#include <QList>
#include <QMouseEvent>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace shell {

class HeldInput : public QObject {
    Q_OBJECT
public:
    // `window`: the window whose input is held (none: nothing is held); `clicksThatWait`: the
    // panes of that window whose clicks are kept.
    HeldInput(QWidget* window, const QList<QPointer<QWidget>>& clicksThatWait);
    ~HeldInput() override;

    // The window takes its input again; the kept clicks stay until Replay() or the end.
    void StopHolding();
    // Posts the kept clicks to their panes, in the order they were made, and forgets them.
    void Replay();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Click {
        QPointer<QWidget> pane;
        std::unique_ptr<QMouseEvent> event;
    };

    bool BelongsToWindow(QObject* object) const;
    void Keep(QObject* receiver, const QMouseEvent& click);
    bool IsWaitingPane(const QWidget* target) const;

    QPointer<QWidget> m_window;
    QList<QPointer<QWidget>> m_clicksThatWait;
    std::vector<Click> m_clicks;
};

}  // namespace shell
