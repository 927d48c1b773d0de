#pragma once
// The modal "Please Wait ..." dialog: shown on the GUI thread while a loader works on another
// thread, closed by OnWorkerDone when the loader ends. Its Stop button asks the loader to stop
// (CMainFrame::m_bStopLoad) and stays disabled until the loader has wound down; Esc and the
// window's close never end it. A completion reported before DoModal is remembered, so a loader
// that finishes before the dialog appears still closes it.
//
// Without panes whose clicks wait (SetClicksThatWait) it is application-modal. With them, it holds
// the input of the window behind it itself (shell::HeldInput): that window takes no input while
// the dialog is up, but a click on one of those panes is kept, and ReplayHeldClicks() carries it
// out once the owner has finished with the loader's end.
#include "shell/HeldInput.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QProgressBar;
class QPushButton;
class RunState;

class CdlgProgressCtrl : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 326;
    static constexpr int IDC_PROGRESS = 1009;
    static constexpr int IDC_STOP = 1002;

    // `state`: the run state whose load the Stop button stops (it outlives the dialog); none: the
    // dialog never offers Stop.
    explicit CdlgProgressCtrl(RunState* state, QWidget* parent = nullptr);
    ~CdlgProgressCtrl() override;

    // Shows the dialog modally until the worker reports its end; returns IDOK (1). Offers
    // Stop when the run state's m_bStopShown is 0 (and sets it to 1), else hides it.
    int DoModal();
    // False: never offer Stop, whatever m_bStopShown says (the PST search's own wait, whose
    // stop is already under way; its Stop would otherwise stop the next folder load).
    void SetStopOffered(bool offered) { m_bStopOffered = offered; }
    bool IsWaiting() const { return m_bWaiting; }
    // The panes of the window behind the dialog whose clicks wait for the dialog's end.
    void SetClicksThatWait(const QList<QPointer<QWidget>>& panes) { m_clicksThatWait = panes; }
    // Carries out the clicks kept during the last DoModal, in order (posted to their panes).
    void ReplayHeldClicks();

    QProgressBar* m_progress = nullptr;
    QPushButton* m_btnStop = nullptr;

public slots:
    // Stop (1002): asks the loader to stop; the dialog stays until the loader reports its end.
    void OnStop();
    // The loader's end (queued from its thread). Closes the dialog, or remembers the end when
    // the dialog is not shown yet.
    void OnWorkerDone();

protected:
    void reject() override;
    void OnInitDialog();

private:
    void WaitHoldingTheWindowBehind();

    QList<QPointer<QWidget>> m_clicksThatWait;
    std::unique_ptr<shell::HeldInput> m_held;
    bool m_bWorkerDone = false;
    bool m_bWaiting = false;
    bool m_bStopOffered = true;
    RunState* const m_pState;
};
