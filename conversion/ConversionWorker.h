#pragma once
// One conversion run: builds the dated output folder, converts the keys one after another
// through the printer side, names and copies each finished PDF (SaveConvertedFile), and reports
// every row's status by signal. The conversion view calls Run() on a worker thread;
// tests call Run() directly with fakes. While it runs, the mail side holds it as the mail store's
// mailstore::ConvertedFileSink (folder scope saves each item through it).
//
// Threads: Run() and everything it calls run on one worker thread; the signals reach the view
// queued. The stop request is written by the GUI thread and only read here.
#include "conversion/RunSides.h"
#include "mailstore/ConvertedFileSink.h"
#include "mailstore/OutputNameChooser.h"
#include "platform/system/MessageBox.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class ListControl;
class RunState;

class ConversionWorker : public QObject, public mailstore::ConvertedFileSink {
    Q_OBJECT
public:
    // `showMessage`: shows the run's message boxes, from the run's thread (empty: the
    // process-wide way).
    ConversionWorker(conversion::RunOptions options, conversion::RunPrinterSide& printer,
                     mailstore::RunMailSide& mail, std::atomic<int>& stop, RunState& state,
                     platform::MessageHandler showMessage = {});
    ~ConversionWorker() override;

    // The run: every key in turn, then RunEnded. Returns 1, the exit code of every run.
    int Run();

    void BuildOutputFolderName();
    // 0 saved (or the folder's items were handled), -1 failed or stopped.
    int ConvertItem(int index);
    // Names and copies the finished PDF `tempPdf` of item `key` (folder scope; in item scope the
    // current key is used). 0 saved, -1 not saved.
    int SaveConvertedFile(const QString& tempPdf, const QString& unused,
                          const QString& key) override;
    QString GetAttachmentFolder() const override;
    QString RunKey(int row) const override;

    // The folder list of a folder-scope run, for the mail-store side; may be null.
    ListControl* FolderList() const override { return m_pFolderList; }
    void SetFolderList(ListControl* list) { m_pFolderList = list; }
    const conversion::RunOptions& Options() const { return m_options; }
    bool StopRequested() const { return m_stop.load() != 0; }

    // The clock of the dated folder; tests replace it.
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    // Copies a file without replacing an existing one; tests replace it to make copies fail.
    // The default leaves the errno of a failed copy in m_nCopyError.
    std::function<bool(const QString& from, const QString& to)> m_copyFile;

    QString m_strOutputFolder;      // the dated sub-folder, ends with "/"
    QString m_strItemTitle;         // file title of the item being saved
    QString m_strAttachmentFolder;  // attachment folder of the item being saved
    QString m_strLastPdf;           // the PDF saved last
    QString m_strRecordFolder;      // destination, then the sub-folder once it exists
    int m_nCurrent = 0;
    int m_nCopyError = 0;  // errno of the last failed default copy, else 0

signals:
    void RowStatusChanged(int row, const QString& status);
    void RowDestinationChanged(int row, const QString& path);
    // The per-item outcome texts ("File saves as: ...", "...: Conversion failed.").
    void ConversionStatus(const QString& text);
    // The loop has ended; the view shows the results dialog and clears the busy state.
    void RunEnded(bool stopped);

private:
    // One key's end of the loop: its row's status and the run's records. False when the run
    // stops there.
    bool EndOfKey(int index, int result, qsizetype failuresBefore);
    // Item scope with keys printed ahead of the one being saved (RunPrinterSide::KeysInFlight).
    void ConvertKeysAhead(int inFlight);
    int FinishKeyGuarded(int index, conversion::RunPrinterSide::KeyStart started);
    int ConvertItemGuarded(int index);
    void RecordFailure(int index, qsizetype failuresBefore);
    void RemoveTemporaryOutput();
    // Says on the status line why item `name` failed (nothing without a reason) and keeps the
    // run's first reason for the status pane.
    void ReportFailure(const QString& name, const QString& reason);
    // StatusPaneText at the end of the run.
    int EndOfRunStatus(bool stopped) const;
    bool CopyToFreeName(const QString& tempPdf, const QString& title, QString* saved);

    conversion::RunOptions m_options;
    conversion::RunPrinterSide& m_printer;
    mailstore::RunMailSide& m_mail;
    std::atomic<int>& m_stop;
    RunState& m_state;
    const platform::MessageHandler m_showMessage;
    ListControl* m_pFolderList = nullptr;
    // The run's names: each title looks from the number it was given last.
    conversion::OutputNameChooser m_outputNames;
};
