#pragma once
// What the mail-store handler reads and writes of the program's run state: the stop request of
// a store load, the logon choice, the current folder, and the results of a folder conversion.
// The mail store owns this interface; shell's RunState implements it and is handed to the
// handler at construction. Every call may come from any thread.
#include "pdfprinter/PrintRunState.h"

#include <QString>

namespace mailstore {

class StoreRunState : public pdfprinter::PrintRunState {
public:
    // True while a stop of the running tree or list fill is asked for; ClearLoadStop answers it.
    virtual bool LoadStopRequested() const = 0;
    virtual void ClearLoadStop() = 0;
    // True when a mailbox logon reuses the last profile without asking.
    virtual bool ReuseProfile() const = 0;
    // The folder the item list shows, as the first column of a conversion row.
    virtual QString CurrentFolder() const = 0;
    // A folder conversion begins: the converted and failed items of an earlier run go.
    virtual void ClearRunResults() = 0;
    // One item of a folder conversion was converted, or failed (`folderPath` and `subject` name it
    // in the results, `reason` says why when known).
    virtual void AddConverted(const QString& entryId) = 0;
    virtual void AddFailed(const QString& entryId, const QString& folderPath,
                           const QString& subject, const QString& reason) = 0;
    // Keeps `reason` as the run's first failure unless an earlier one gave a reason.
    virtual void KeepFirstFailure(const QString& reason) = 0;
};

}  // namespace mailstore
