#pragma once
// What a conversion run needs from the printer engine, as a small interface, so a run can be
// driven by a test without it; its mail side is the mail store's mailstore::RunMailSide. The
// conversion view hands the run an adapter over the real engine (EngineServices) and the
// mail-store handler itself. Every call is made on the run's worker thread.
#include "mailstore/RunMailSide.h"

#include <QString>
#include <QStringList>

namespace conversion {

// The values of one run, read from the wizard pages and the view when it starts.
struct RunOptions {
    QStringList keys;  // EntryIDs (item scope) or folder paths (folder scope), in row order
    int scope = 0;     // ConversionScope: 0 items, 1 folders
    QString destination;
    int paperSize = 0;  // 0 "A4", 1 "Letter"
    bool encrypt = false;
    bool allowPrint = true;
    bool allowCopy = true;
    bool allowModify = true;
    bool allowAnnotate = true;
    QString ownerPassword;  // the permission password
    QString userPassword;   // the open password
};

class RunPrinterSide {
public:
    virtual ~RunPrinterSide() = default;
    // The run starts: the engine's settings record is made from `options`.
    virtual void BeginRun(const RunOptions& options) = 0;
    // Readies the printer and the job of key `index`: 1 ready, 0 not.
    virtual int InitParams(int index) = 0;
    // Prints key `index`: 1 printed, 0 failed, -1 the stop request was set as it began.
    virtual int PrintPdfAuto(int index) = 0;
    // The printer's output file of the current job.
    virtual QString OutputFile() const = 0;
    // The run has ended (done, failed or stopped): the job files go (#14).
    virtual void EndRun() {}

    // Item scope, with keys printed ahead of the one being saved. KeysInFlight: how many keys
    // may be in flight at once; 1 (the default) has the run print one key at a time through
    // InitParams and PrintPdfAuto. StartKey readies the printer and the job of key `index` (as
    // InitParams does) and starts its print without waiting for it: several keys may be laid out
    // at once. FinishKey waits for that print and its output: 1 printed (`output` names the
    // file), 0 failed, -1 the stop request was seen; it throws what the print threw.
    // EndKey lets go of the key's job, finished or not; its files go once no converter writes
    // them. Keys are finished and ended in the order they were started.
    enum class KeyStart { Printing, NotReady, PrintFailed, Stopped };
    virtual int KeysInFlight() const { return 1; }
    virtual KeyStart StartKey(int index)
    {
        static_cast<void>(index);
        return KeyStart::NotReady;
    }
    virtual int FinishKey(int index, QString* output)
    {
        static_cast<void>(index);
        static_cast<void>(output);
        return 0;
    }
    virtual void EndKey(int index) { static_cast<void>(index); }
};

// SaveItemAttachments: an attachment could not be saved; the item has failed.
constexpr int kAttachmentsNotSaved = mailstore::kAttachmentsNotSaved;

}  // namespace conversion
