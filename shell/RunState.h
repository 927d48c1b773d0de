#pragma once
// The run state that every part of the program shares: which phase the main window is in, what a
// conversion covers, the stop requests of loading and converting, and the per-run results. The
// main window holds the one instance (CMainFrame derives from RunState) and hands it to the
// views it makes; they hand it on to the mail-store handler (as mailstore::StoreRunState) and
// the printer engine (as pdfprinter::PrintRunState). Numbers are atomics and the containers are
// guarded, so any thread may read or write them. Make it on the GUI thread.
#include "mailstore/StoreRunState.h"
#include "platform/system/Guarded.h"
#include "shell/BusyState.h"
#include "shell/ShownValue.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <map>

// FramePhase
enum FramePhase : int { Browsing = 0, Wizard = 1, Converting = 2 };
// StatusPaneText. Failed: the run ended without converting anything, and some item failed;
// DoneWithFailures: it converted items, and some others failed. Both name m_strFirstFailure.
enum StatusPaneText : int {
    Wait = 0,
    Stopped = 1,
    Done = 2,
    Unchanged = 3,
    Failed = 4,
    DoneWithFailures = 5
};
// ConversionScope: pdfprinter/PrintRunState.h

using TextMultiMap = std::multimap<QString, QString>;

class RunState : public mailstore::StoreRunState {
public:
    RunState();
    ~RunState() override;
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    // The window follows these two by their Changed() signals.
    shell::ShownValue m_nPhase{Browsing};
    shell::ShownValue m_nStatusText{Unchanged};
    std::atomic<int> m_bReuseProfile{0};
    // Whether a run keeps the application busy (its m_bIdle), and the wait cursor.
    shell::BusyState m_busy;
    std::atomic<int> m_nScope{Items};
    std::atomic<int> m_bStopShown{1};
    std::atomic<int> m_bStopLoad{0};
    std::atomic<int> m_bStoreLoaded{0};
    platform::Guarded<TextMultiMap> m_SelectedItems;
    platform::Guarded<QStringList> m_Converted;
    platform::Guarded<QStringList> m_Failed;
    platform::Guarded<TextMultiMap> m_FailedItems;
    platform::Guarded<QString> m_strCurrentFolder;
    // Why the run's first failed item failed, as its status line said ("Read-only file system",
    // "No space left on device"); empty when nothing failed or no reason is known. Written by the
    // conversion worker (emptied when a run starts), shown by the status pane at the run's end.
    platform::Guarded<QString> m_strFirstFailure;

    // The conversion view's stop request (its m_bStop), set while a conversion view exists; the
    // printer engine and the mail-store handler poll it through ConversionStopRequested().
    std::atomic<std::atomic<int>*> m_pConversionStop{nullptr};
    bool ConversionStopRequested() const override;
    // Keeps `reason` as m_strFirstFailure unless an earlier failure of the run gave one.
    void KeepFirstFailure(const QString& reason) override;

    // pdfprinter::PrintRunState and mailstore::StoreRunState over the members above.
    int Scope() const override;
    bool LoadStopRequested() const override;
    void ClearLoadStop() override;
    bool ReuseProfile() const override;
    QString CurrentFolder() const override;
    void ClearRunResults() override;
    void AddConverted(const QString& entryId) override;
    void AddFailed(const QString& entryId, const QString& folderPath, const QString& subject,
                   const QString& reason) override;
};
