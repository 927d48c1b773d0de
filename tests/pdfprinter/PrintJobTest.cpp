// Whole jobs through the spooler, the port monitor, the companion and the real Ghostscript.
#include "PrinterFixture.h"

#include "pdfprinter/EngineNames.h"
#include "pdfprinter/PrintJob.h"
#include "pdfprinter/PrinterInstall.h"
#include "platform/spooler/Spooler.h"
#include "platform/system/SystemPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QBuffer>
#include <QThread>

#include <thread>

using platform::Spooler;

namespace printer_tests {
namespace {

QString OutputPath()
{
    return platform::WorkingFolder() + QStringLiteral("/temp");
}

QString Qpdf(const QStringList& arguments, int* exitCode = nullptr)
{
    return RunTool(QStringLiteral("qpdf"), arguments, exitCode);
}

QByteArray LetterPdfJob()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("Letter page"));
    }
    return buffer.data();
}

class PrintJobTest : public PrinterTest {
protected:
    int PrintOneItem(SubmittingHandoff* handoff)
    {
        RecordingStatusWindow window;
        EXPECT_EQ(InitParams(&window), 1) << messages->Texts().join(QLatin1Char('|')).toStdString();
        return PrintPdfAuto(0, handoff, &window);
    }
};

TEST_F(PrintJobTest, EncryptedJobWithBothPasswordsAndPrintOnly)
{
    SetSettings(true, QStringLiteral("perm1"), QStringLiteral("open1"), 0, true, false, false, false);
    SubmittingHandoff handoff;
    ASSERT_EQ(PrintOneItem(&handoff), 1);
    EXPECT_EQ(handoff.defaultPrinterSeen, QStringLiteral("Dorvak PS Printer"));
    EXPECT_EQ(handoff.printedItems, QStringList{QStringLiteral("00000000ABCDEF")});
    const QByteArray pdf = ReadFile(OutputPath());
    ASSERT_TRUE(EndsWithEofMarker(pdf));

    const QString shown = Qpdf({QStringLiteral("--show-encryption"), QStringLiteral("--password=perm1"), OutputPath()});
    EXPECT_TRUE(shown.contains(QStringLiteral("P = 65476"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("print low resolution: allowed"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("extract for any purpose: not allowed")));
    EXPECT_TRUE(shown.contains(QStringLiteral("modify annotations: not allowed")));
    EXPECT_TRUE(shown.contains(QStringLiteral("modify other: not allowed")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Supplied password is owner password"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("User password = open1"))) << shown.toStdString();
    int opened = 0;
    Qpdf({QStringLiteral("--check"), QStringLiteral("--password=open1"), OutputPath()}, &opened);
    EXPECT_EQ(opened, 0);
    int refused = 0;
    Qpdf({QStringLiteral("--check"), OutputPath()}, &refused);
    EXPECT_NE(refused, 0);
    EXPECT_EQ(QFileInfo(GetArgFilePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

TEST_F(PrintJobTest, UnencryptedJobOpensWithoutPasswordOnTheChosenPage)
{
    SetSettings(false, {}, {}, 0);
    SubmittingHandoff handoff(LetterPdfJob());
    ASSERT_EQ(PrintOneItem(&handoff), 1);
    ASSERT_TRUE(EndsWithEofMarker(ReadFile(OutputPath())));
    const QString shown = Qpdf({QStringLiteral("--show-encryption"), OutputPath()});
    EXPECT_TRUE(shown.contains(QStringLiteral("File is not encrypted"))) << shown.toStdString();
    const QString info = RunTool(QStringLiteral("pdfinfo"), {OutputPath()});
    EXPECT_TRUE(info.contains(QStringLiteral("595 x 842 pts (A4)"))) << info.toStdString();
    const QString text = RunTool(QStringLiteral("pdftotext"), {OutputPath(), QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Letter page")));

    SetSettings(false, {}, {}, 1);
    SubmittingHandoff letter;
    ASSERT_EQ(PrintOneItem(&letter), 1);
    EXPECT_TRUE(RunTool(QStringLiteral("pdfinfo"), {OutputPath()}).contains(QStringLiteral("612 x 792 pts (letter)")));
}

TEST_F(PrintJobTest, Latin1PasswordOpensTheDocument)
{
    SetSettings(true, {}, QStringLiteral("caf\u00e9"));
    SubmittingHandoff handoff;
    ASSERT_EQ(PrintOneItem(&handoff), 1);
    int opened = 0;
    Qpdf({QStringLiteral("--check"), QStringLiteral("--password=caf\u00e9"), OutputPath()}, &opened);
    EXPECT_EQ(opened, 0);
    int refused = 0;
    Qpdf({QStringLiteral("--check"), QStringLiteral("--password=caf"), OutputPath()}, &refused);
    EXPECT_NE(refused, 0);
}

TEST_F(PrintJobTest, GhostscriptFailureLeavesNoOutput)
{
    SubmittingHandoff handoff("%!PS\n/Helvetica findfont 24 scalefont setfont 72 700 moveto (one) show showpage\nnosuchoperator\n");
    EXPECT_EQ(PrintOneItem(&handoff), 0);
    EXPECT_FALSE(QFileInfo::exists(OutputPath()));
    EXPECT_TRUE(QDir(platform::WorkingFolder()).entryList({QStringLiteral("temp*")}, QDir::Files).isEmpty());
}

TEST_F(PrintJobTest, PurgeEndsALongJobWithinASecondAndLeavesNoOutput)
{
    ASSERT_EQ(InitParams(nullptr), 1);
    ASSERT_EQ(WriteArgs(), 1);
    // Endless drawing: Ghostscript would never finish this job on its own.
    const QByteArray endless = "%!PS\n{ 0 0 moveto 100 100 lineto stroke } loop\n";
    bool printed = true;
    std::thread worker([&] {
        printed = Spooler::SubmitJob(QStringLiteral("Dorvak PS Printer"), QStringLiteral("long"), endless);
    });
    // Ghostscript is at work once its partial output exists.
    QElapsedTimer started;
    started.start();
    const QDir working(platform::WorkingFolder());
    while (working.entryList({QStringLiteral("temp.part*")}, QDir::Files).isEmpty() && started.elapsed() < 30000)
        QThread::msleep(20);
    ASSERT_FALSE(working.entryList({QStringLiteral("temp.part*")}, QDir::Files).isEmpty());

    QElapsedTimer purge;
    purge.start();
    PurgePrinterQueue();
    worker.join();
    EXPECT_LT(purge.elapsed(), 1000);
    EXPECT_FALSE(printed);
    EXPECT_TRUE(working.entryList({QStringLiteral("temp*")}, QDir::Files).isEmpty());
    EXPECT_TRUE(messages->Texts().isEmpty());
}

}  // namespace
}  // namespace printer_tests
