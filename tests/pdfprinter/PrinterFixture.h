#pragma once
// A fresh system root prepared like the setup step does it (Ghostscript registered, driver files
// placed, working folder and empty settings file made), with the engine's 64-bit names, a run
// state, a message script (handed to the test's job and to the calls; nothing is installed
// process-wide) and no 3-second pauses.
#include "common/TestSupport.h"

#include "pdfprinter/JobHandoff.h"
#include "pdfprinter/PrintJob.h"
#include "pdfprinter/StatusWindow.h"
#include "shell/RunState.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace printer_tests {

// The setup step on the current system root (Ghostscript registered, driver files placed),
// then the empty settings file of start-up.
void PrepareSystemRoot();

QByteArray ReadFile(const QString& path);
void WriteFile(const QString& path, const QByteArray& bytes);
// A small PostScript job of `pages` pages with the text "Pagevane page <n>".
QByteArray PostScriptJob(int pages = 1);
bool EndsWithEofMarker(const QByteArray& bytes);

class RecordingStatusWindow : public pdfprinter::StatusWindow {
public:
    void SendConversionStatus(const QString& text) override { texts << text; }
    QStringList texts;
};

// Prints through the spooler's default printer, as the mail-store side does.
class SubmittingHandoff : public pdfprinter::JobHandoff {
public:
    explicit SubmittingHandoff(QByteArray job = PostScriptJob()) : job(std::move(job)) {}
    int ConvertFolderItems(int nRow, pdfprinter::ItemJobs& jobs) override;
    int PrintItem(const QString& entryId, quintptr parentWindow, const pdfprinter::PrintJob& rowJob) override;

    QByteArray job;
    QStringList printedItems;
    QList<int> convertedRows;
    QString defaultPrinterSeen;
};

class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A run record with the given security settings, made current.
    void SetSettings(bool encrypt, const QString& owner = {}, const QString& user = {}, int paper = 0,
                     bool print = true, bool copy = true, bool modify = true, bool annotate = true);

    std::unique_ptr<testing_support::TempSystemRoot> root;
    std::unique_ptr<testing_support::MessageScript> messages;
    std::unique_ptr<RunState> state;
    // The test's job, set up by InitParams (or by hand).
    pdfprinter::PrintJob job;
    std::atomic<int> stop{0};
    QList<int> pauses;
};

}  // namespace printer_tests
