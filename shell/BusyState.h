#pragma once
// The program's busy state and the wait cursor that goes with it, owned in one place (the run
// state holds the one instance). Busy (m_bIdle 0) from a conversion run's start until its
// results dialog is closed or the run is refused; the main window refuses to close meanwhile.
// The wait cursor shows while any wait is open: a WaitCursor scope (a click's work, a store's
// load) or a BeginWait/EndWait pair (the conversion list's fill); waits nest.
#include "shell/ShownValue.h"

#include <QObject>

namespace shell {

class BusyState : public QObject {
    Q_OBJECT
public:
    // The wait cursor for the length of a scope; GUI thread.
    class WaitCursor {
    public:
        explicit WaitCursor(BusyState& busy);
        ~WaitCursor();
        WaitCursor(const WaitCursor&) = delete;
        WaitCursor& operator=(const WaitCursor&) = delete;

    private:
        BusyState& m_busy;
    };

    BusyState();
    ~BusyState() override;

    // Any thread.
    bool IsIdle() const { return m_bIdle.load() != 0; }
    // Any thread; IdleChanged follows on the GUI thread when the state changes.
    void SetIdle(bool idle);

    // GUI thread: opens and closes a wait; the cursor is the wait cursor while one is open.
    void BeginWait();
    void EndWait();
    bool IsWaitCursorShown() const { return m_nWaits > 0; }

signals:
    void IdleChanged(bool idle);

private:
    ShownValue m_bIdle{1};
    int m_nWaits = 0;
};

}  // namespace shell
