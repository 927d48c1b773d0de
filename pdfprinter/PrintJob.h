#pragma once
// One conversion row's job: InitParams makes sure the virtual printer is installed and usable
// and takes the job's values from g_ConversionSettings into a PrintJob; PrintPdfAuto writes the
// Ghostscript argument file for that job, makes the virtual printer the default printer and hands
// the row to the mail-store side. All of it runs on the conversion worker thread, one row at a
// time. The job's values are held by whoever sets the row up and handed to each call.
#include "platform/system/MessageBox.h"

#include <QByteArray>
#include <QString>

namespace pdfprinter {
class ItemJobs;
class JobHandoff;
class PrintRunState;
class StatusWindow;

// The job values of one conversion row, set by InitParams. A plain value: copies are
// independent jobs.
struct PrintJob {
    QString g_strJobItem;       // the row's key: an EntryID or a folder path
    QString g_strGsOutputFile;  // "<working folder>/temp", Ghostscript's output
    int g_bEncrypt = 0;
    QString g_strPermissions;              // the permission word as decimal text
    QString g_strUserPassword;             // the open password
    QString g_strOwnerPassword;            // the permission password
    QString g_strPaperSize;                // "A4" or "Letter"
    StatusWindow* g_hStatusWnd = nullptr;  // the conversion view, not owned
    // Shows the job's boxes; handed in by whoever makes the job.
    platform::MessageHandler showMessage;
};
}  // namespace pdfprinter

// `showMessage`: tells that the spooler is stopped.
int CheckPrinter(const platform::MessageHandler& showMessage);
// `job`: its status window gets the repair's "Error :Access is denied"; its handler shows the
// boxes.
int InitPrinter(const pdfprinter::PrintJob& job);
// Keeps `hWnd` in `job`, runs InitPrinter, then sets `job`'s values from g_ConversionSettings;
// on 0 the values stay as they were.
int InitParams(pdfprinter::StatusWindow* hWnd, pdfprinter::PrintJob* job);
// Writes the row's argument file for `job`.
int WriteArgs(const pdfprinter::PrintJob& job);
// 1 printed, 0 failed, -1 the stop request of `run` was set before anything was done.
// `pHandler`: the mail-store handler the row is handed to. `run`: the run under way (its stop
// request and its scope); none: an item, never stopped. `job`: the row's job (InitParams). The
// library's print of an item gets no parent window (0): the engine's status window (InitParams)
// is none it can take.
int PrintPdfAuto(int nRow, pdfprinter::JobHandoff* pHandler, const pdfprinter::PrintRunState* run,
                 const pdfprinter::PrintJob& job);
// PrintPdfAuto's steps before it hands the row over: -1 the stop request of `run` was set, 0
// the argument file cannot be written, 1 the printer is ready for the row's items.
int PrintPdfAutoSetUp(const pdfprinter::PrintRunState* run, const pdfprinter::PrintJob& job);
// The virtual printer's DEVNAMES and DEVMODE blocks (see DeviceBlocks below); a printer that
// does not open is told through `showMessage`.
bool GetPrinterDevSettings(QByteArray* phDevNames, QByteArray* phDevMode,
                           const platform::MessageHandler& showMessage);

namespace pdfprinter {
// The PDF permission word of the four permissions.
quint32 PermissionWord(bool allowPrint, bool allowModify, bool allowCopy, bool allowAnnotate);
// The lines of the argument file for the values of `job`, the output file and the settings
// file's two paths.
QStringList ArgumentLines(const QString& gsPath, const QString& gsLib, const QString& outputFile,
                          const PrintJob& job);
// "GsPath" and "GsLib" of the settings file (empty when missing; a file that does not open is
// told through `showMessage`).
void ReadGhostscriptPaths(QString* gsPath, QString* gsLib,
                          const platform::MessageHandler& showMessage);
// Writes an argument file for the values of `job` and `outputFile` at `path`, readable by its
// owner only. False after the message (through `job`'s handler) that says why (a value refused, or
// "Cannot write arguments.").
bool WriteArgumentFile(const QString& path, const QString& outputFile, const QString& gsPath,
                       const QString& gsLib, const PrintJob& job);
// Removes an output file and what a converter leaves beside it ("<output>.part<pid>",
// "<output>.in<pid>", ...).
void RemoveOutputFiles(const QString& outputFile);
// "<working folder>/temp": Ghostscript's output file, beside the argument file.
QString OutputFilePath();
// Removes the job files from the working folder: the argument files (they hold the passwords
// in clear), the output files and what a converter that was killed left beside them (partial
// outputs, job input), for the row's own job and the jobs of their own. Called when a run ends,
// at start-up and at close (#14).
void RemoveJobFiles();
}  // namespace pdfprinter
