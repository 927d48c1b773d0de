/*
 * Shared set-up and helpers for the printer tests: each test gets a fresh temporary system root, a
 * message script handed to its job, a run state whose stop flag is the fixture's own `stop`, and a
 * recorder in place of the engine's sleep. PrepareSystemRoot runs the setup step and then empties
 * the settings file. It must follow the creation of `root`, so SetUp calls it after the root,
 * script and state exist. SubmittingHandoff drives a real conversion through the spooler's default
 * printer and judges success by the output file's end marker. SetSettings builds the global
 * conversion record that InitParams and the argument writer read.
 */
#include "PrinterFixture.h"

#include "pdfprinter/ConversionSettings.h"
#include "pdfprinter/EngineNames.h"
#include "pdfprinter/PrintJob.h"
#include "pdfprinter/PrinterInstall.h"
#include "platform/registry/Registry.h"
#include "platform/setup/SetupStep.h"
#include "platform/spooler/Spooler.h"
#include "platform/system/SystemPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace printer_tests {

void PrepareSystemRoot()
{
    const platform::SetupStep::Result setup = platform::SetupStep::Run();
    // ASSERT_TRUE in a void helper returns from this helper only, not from the calling test, so a
    // failed setup still lets the caller run on; the joined error list is shown with the failure.
    ASSERT_TRUE(setup.ok) << setup.errors.join(QLatin1Char('\n')).toStdString();
    // Start-up makes the settings file, empty.
    WriteFile(GetConfigFilePath(), {});
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // An unopenable file and an empty file both give an empty array, so callers cannot tell the
    // two apart.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A fatal assertion is why this helper returns void; Truncate makes a shorter write replace,
    // not overlay, an older file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    file.write(bytes);
}

QByteArray PostScriptJob(int pages)
{
    // The font is set once for the whole job; zero or negative `pages` gives just this header and
    // no page.
    QByteArray job = "%!PS-Adobe-3.0\n/Helvetica findfont 24 scalefont setfont\n";
    for (int page = 1; page <= pages; ++page)
        job += "72 700 moveto (Pagevane page " + QByteArray::number(page) + ") show showpage\n";
    return job;
}

bool EndsWithEofMarker(const QByteArray& bytes)
{
    // The marker must be followed by exactly one byte: for "...%%EOF\n" of size n, mid(n - 6, 5)
    // is "%%EOF". A file ending in the bare marker, or in a two-byte line end such as CRLF, fails.
    return bytes.size() >= 6 && bytes.mid(bytes.size() - 6, 5) == "%%EOF";
}

int SubmittingHandoff::ConvertFolderItems(int nRow, pdfprinter::ItemJobs&)
{
    convertedRows << nRow;
    return 1;
}

int SubmittingHandoff::PrintItem(const QString& entryId, quintptr, const pdfprinter::PrintJob& rowJob)
{
    printedItems << entryId;
    // 260 is the buffer size handed to the spooler; the printer found is kept so tests can check
    // which printer the job went to.
    platform::Spooler::GetDefaultPrinter(&defaultPrinterSeen, 260);
    // A leftover output file from an earlier job could already end with the marker, so it is
    // removed before submitting.
    QFile::remove(rowJob.g_strGsOutputFile);
    if (!platform::Spooler::SubmitJob(defaultPrinterSeen, QStringLiteral("item"), job))
        return 0;
    platform::Spooler::WaitForQueuedJobs();  // the printer is queued: its job converts meanwhile
    // Returns 1 only when the conversion produced a complete file; a failed submit returns 0
    // before any waiting.
    return EndsWithEofMarker(ReadFile(rowJob.g_strGsOutputFile)) ? 1 : 0;
}

void PrinterTest::SetUp()
{
    root = std::make_unique<testing_support::TempSystemRoot>();
    messages = std::make_unique<testing_support::MessageScript>(testing_support::MessageScript::Reach::HandedOnly);
    job.showMessage = messages->Handler();
    state = std::make_unique<RunState>();
    // The run state reads its stop request through this pointer, so tests stop a conversion by
    // setting the fixture's `stop`.
    state->m_pConversionStop.store(&stop);
    platform::Spooler::SetServiceRunning(true);
    // Pauses are recorded in milliseconds instead of slept, which lets tests expect a single 3000
    // pause on repair and none otherwise.
    pdfprinter::SetEngineSleep([this](int ms) { pauses << ms; });
    // Set before SetMonitorNames so the 64-bit environment and library names are chosen; a test
    // wanting 32-bit names clears it and calls SetMonitorNames again.
    g_bIs64BitOS = true;
    SetMonitorNames();
    PrepareSystemRoot();
    SetSettings(false);
}

void PrinterTest::TearDown()
{
    pdfprinter::SetEngineSleep({});
    // Restored because a test may stop the spooler, and the state is process-wide.
    platform::Spooler::SetServiceRunning(true);
    // The globals are released before the root, whose removal takes the files they refer to.
    g_ConversionSettings.reset();
    state.reset();
    messages.reset();
    root.reset();
}

void PrinterTest::SetSettings(bool encrypt, const QString& owner, const QString& user, int paper, bool print, bool copy,
                              bool modify, bool annotate)
{
    auto settings = std::make_unique<ConversionSettings>();
    settings->pszCurrentItem = QStringLiteral("00000000ABCDEF");
    // The item list holds only the current item, matching nItems = 1.
    settings->ppszItems = {settings->pszCurrentItem};
    settings->nItems = 1;
    settings->nPaperSize = paper;
    settings->bEncrypt = encrypt ? 1 : 0;
    settings->bAllowPrint = print ? 1 : 0;
    settings->bAllowCopy = copy ? 1 : 0;
    settings->bAllowModify = modify ? 1 : 0;
    settings->bAllowAnnotate = annotate ? 1 : 0;
    settings->pszOwnerPassword = owner;
    settings->pszUserPassword = user;
    g_ConversionSettings = std::move(settings);
}

}  // namespace printer_tests
