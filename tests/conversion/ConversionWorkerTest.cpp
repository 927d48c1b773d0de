// The conversion run without widgets: statuses, names on disk, counts, stop, failures, and the
// safe forms (a failure is never "Done.", an exception fails one item only).
#include "conversion/ConversionWorker.h"
#include "mailstore/PathHelpers.h"
#include "shell/RunState.h"
#include "common/TestSupport.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

using conversion::RunOptions;
using testing_support::MessageScript;

// Writes a tiny finished PDF into its output file for every key unless told otherwise.
class FakePrinter : public conversion::RunPrinterSide {
public:
    // BeginRun records each set of options it gets. InitParams returns initResult(index) when that
    // is set, and 1 otherwise. EndRun counts the ends of runs. Every key prints into the same
    // single output path.
    explicit FakePrinter(QString output) : m_output(std::move(output)) {}
    void BeginRun(const RunOptions& options) override { begun.push_back(options); }
    int InitParams(int index) override { return initResult ? initResult(index) : 1; }
    // Every index printed is logged in order. The print hook, when set, replaces the default of
    // writing the output and returning 1.
    int PrintPdfAuto(int index) override
    {
        printed.push_back(index);
        if (print)
            return print(index);
        WriteOutput(index);
        return 1;
    }
    QString OutputFile() const override { return m_output; }
    void EndRun() override { ++ended; }
    // The content names the row index, so a test can tell which row's output ended up in which
    // saved PDF, for example "% row 1" in Report(1).pdf.
    void WriteOutput(int index) const
    {
        QFile file(m_output);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray("%PDF-1.4\n% row ") + QByteArray::number(index) + "\n%%EOF\n");
    }

    std::function<int(int)> initResult;
    std::function<int(int)> print;
    std::vector<int> printed;
    std::vector<RunOptions> begun;
    int ended = 0;

private:
    QString m_output;
};

// Prints keys ahead of the one being saved: each key's output is a file of its own, written when
// the key starts; the calls are logged in order ("start 2", "finish 0", "end 0").
class AheadPrinter : public FakePrinter {
public:
    // The base output "temp" is never written here. Instead, each started key writes its own
    // temp-N file, and KeysInFlight tells the worker how many keys may be started ahead of the one
    // being saved.
    AheadPrinter(QString folder, int inFlight)
        : FakePrinter(folder + QStringLiteral("/temp")),
          m_folder(std::move(folder)),
          m_inFlight(inFlight)
    {
    }
    int KeysInFlight() const override { return m_inFlight; }
    KeyStart StartKey(int index) override
    {
        log << QStringLiteral("start %1").arg(index);
        if (start)
            return start(index);
        WriteOwnOutput(index);
        return KeyStart::Printing;
    }
    // The key's own output path is handed back before the result is chosen, so it is set even when
    // finish reports a failure or a stop.
    int FinishKey(int index, QString* output) override
    {
        log << QStringLiteral("finish %1").arg(index);
        *output = OwnOutput(index);
        return finish ? finish(index) : 1;
    }
    // Deleting temp-N here is what lets a test prove, from an empty folder, that every started key
    // was also ended.
    void EndKey(int index) override
    {
        log << QStringLiteral("end %1").arg(index);
        QFile::remove(OwnOutput(index));
    }
    QString OwnOutput(int index) const { return m_folder + QStringLiteral("/temp-%1").arg(index); }
    void WriteOwnOutput(int index) const
    {
        QFile file(OwnOutput(index));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray("%PDF-1.4\n% row ") + QByteArray::number(index) + "\n%%EOF\n");
    }

    std::function<KeyStart(int)> start;
    std::function<int(int)> finish;
    QStringList log;

private:
    QString m_folder;
    int m_inFlight;
};

class FakeMail : public mailstore::RunMailSide {
public:
    // A key with no entry gets "No Subject". A key mapped to an empty title returns that empty
    // string, and the worker still saves it as "No Subject.pdf".
    QString GetItemFileTitle(const QString& entryId) override
    {
        const auto it = titles.find(entryId);
        return it == titles.end() ? QStringLiteral("No Subject") : it->second;
    }
    int SaveItemAttachments(const QString& entryId) override
    {
        attachmentCalls.push_back(entryId);
        // Records the attachment folder the worker had set at the moment of each call, such as
        // out/Report(1) for the second "Report" item.
        attachmentFolders.push_back(worker ? worker->GetAttachmentFolder() : QString());
        return 1;
    }
    // The test expects the run itself when the run starts and null when it ends.
    void SetConvertedFileSink(mailstore::ConvertedFileSink* run) override { attached.push_back(run); }
    std::map<QString, QString> titles;
    std::vector<QString> attachmentCalls;
    std::vector<QString> attachmentFolders;
    // The runs handed in by SetConvertedFileSink, in order (null: the run ended).
    std::vector<mailstore::ConvertedFileSink*> attached;
    // Set only by a test that wants the attachment folders. While it is null, an empty string is
    // recorded instead.
    ConversionWorker* worker = nullptr;
};

// destination and work are both made under the temporary folder. stop is the flag the worker
// reads, passed to it by reference, so a print hook can raise it in the middle of a run.
struct Fixture {
    QTemporaryDir dir;
    QString destination = dir.filePath(QStringLiteral("out"));
    QString work = dir.filePath(QStringLiteral("work"));
    RunState state;
    std::atomic<int> stop{0};
    FakePrinter printer{work + QStringLiteral("/temp")};
    FakeMail mail;

    Fixture()
    {
        QDir().mkpath(destination);
        QDir().mkpath(work);
    }

    // Scope defaults to Items. Folder tests pass Folders, with folder paths as the keys.
    RunOptions Options(QStringList keys, int scope = Items) const
    {
        RunOptions options;
        options.keys = std::move(keys);
        options.scope = scope;
        options.destination = destination;
        return options;
    }

    // The dated folder the worker makes under the destination when it uses FixedClock.
    QString OutputFolder() const { return destination + QStringLiteral("/Pagevane March05_2024"); }
};

// A fixed clock, so the name of the dated output folder is known in advance.
QDateTime FixedClock()
{
    return QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::LocalTime);
}

// Row index -> the statuses it went through.
std::map<int, QStringList> Statuses(const QSignalSpy& spy)
{
    std::map<int, QStringList> rows;
    for (const QList<QVariant>& args : spy)
        rows[args.at(0).toInt()] << args.at(1).toString();
    return rows;
}

// Three items are titled Report and one has an empty title. The names are taken in row order:
// Report.pdf, Report(1).pdf, Report(2).pdf, then No Subject.pdf. The list is compared sorted by
// name. Each item's attachment folder is its PDF name without the extension.
TEST(ConversionRun, ItemsLandUnderTheirSubjectsInTheDatedFolder)
{
    Fixture f;
    f.mail.titles = {{QStringLiteral("e1"), QStringLiteral("Report")},
                     {QStringLiteral("e2"), QStringLiteral("Report")},
                     {QStringLiteral("e3"), QStringLiteral("Report")},
                     {QStringLiteral("e4"), QString()}};
    ConversionWorker run(
        f.Options({QStringLiteral("e1"), QStringLiteral("e2"), QStringLiteral("e3"), QStringLiteral("e4")}), f.printer,
        f.mail, f.stop, f.state);
    run.m_clock = FixedClock;
    f.mail.worker = &run;
    QSignalSpy status(&run, &ConversionWorker::RowStatusChanged);
    QSignalSpy destination(&run, &ConversionWorker::RowDestinationChanged);
    QSignalSpy ended(&run, &ConversionWorker::RunEnded);

    EXPECT_EQ(run.Run(), 1);

    const QString out = f.OutputFolder();
    // The recorded output folder ends with a slash.
    EXPECT_EQ(run.m_strOutputFolder, out + QLatin1Char('/'));
    QStringList names = QDir(out).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("No Subject.pdf"), QStringLiteral("Report(1).pdf"),
                                  QStringLiteral("Report(2).pdf"), QStringLiteral("Report.pdf")}));
    QFile second(out + QStringLiteral("/Report(1).pdf"));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_TRUE(second.readAll().contains("% row 1"));
    EXPECT_EQ(f.mail.attachmentFolders,
              (std::vector<QString>{out + QStringLiteral("/Report"), out + QStringLiteral("/Report(1)"),
                                    out + QStringLiteral("/Report(2)"), out + QStringLiteral("/No Subject")}));
    const auto rows = Statuses(status);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows.at(i), (QStringList{QStringLiteral("Converting..."), QStringLiteral("Done.")}));
    ASSERT_EQ(destination.count(), 4);
    EXPECT_EQ(destination.at(2).at(1).toString(), out + QStringLiteral("/Report(2).pdf"));
    EXPECT_EQ(f.state.m_Converted.Get(), QStringList(4, QStringLiteral("success.")));
    EXPECT_TRUE(f.state.m_Failed.Get().isEmpty());
    EXPECT_EQ(f.state.m_nStatusText.load(), Done);
    ASSERT_EQ(ended.count(), 1);
    // The argument of RunEnded is false because the run was not stopped.
    EXPECT_FALSE(ended.at(0).at(0).toBool());
    // The mail side held the run for its length, and no longer.
    EXPECT_EQ(f.mail.attached, (std::vector<mailstore::ConvertedFileSink*>{&run, nullptr}));
}

TEST(ConversionRun, StopWhileTheSecondOfFivePrints)
{
    Fixture f;
    QStringList keys;
    for (int i = 1; i <= 5; ++i)
        keys << QStringLiteral("e%1").arg(i);
    ConversionWorker run(f.Options(keys), f.printer, f.mail, f.stop, f.state);
    run.m_clock = FixedClock;
    // The print of index 1 raises the stop flag and returns 0. Because the flag is set, that row
    // ends as "Stopped." and not as "Failed.", and the print of index 2 is never reached.
    f.printer.print = [&](int index) {
        f.printer.WriteOutput(index);
        if (index == 1) {
            f.stop = 1;  // the user pressed Stop while this item printed
            return 0;
        }
        return 1;
    };
    QSignalSpy status(&run, &ConversionWorker::RowStatusChanged);
    QSignalSpy ended(&run, &ConversionWorker::RunEnded);
    run.Run();

    const auto rows = Statuses(status);
    EXPECT_EQ(rows.at(0).last(), QStringLiteral("Done."));
    EXPECT_EQ(rows.at(1).last(), QStringLiteral("Stopped."));
    EXPECT_EQ(rows.count(2), 0u) << "later rows stay Pending.";
    EXPECT_EQ(f.printer.printed, (std::vector<int>{0, 1}));
    // Index 1 had written the output before the stop, yet the file is gone afterwards.
    EXPECT_FALSE(QFileInfo::exists(f.printer.OutputFile())) << "no partial output stays behind";
    EXPECT_EQ(QDir(f.OutputFolder()).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(f.state.m_nStatusText.load(), Stopped);
    EXPECT_EQ(f.state.m_Converted.Get().size(), 1);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_TRUE(ended.at(0).at(0).toBool());
}

// #24: keys printed ahead of the one being saved. The rows, the names on disk and the counts
// are those of one key at a time: each row shows "Converting..." and then "Done." in its turn,
// and names are taken in the order of the rows.
TEST(ConversionRun, KeysInFlightAreSavedInTheirTurnAsOneAtATime)
{
    Fixture f;
    f.mail.titles = {{QStringLiteral("e1"), QStringLiteral("Report")},
                     {QStringLiteral("e2"), QStringLiteral("Report")},
                     {QStringLiteral("e3"), QStringLiteral("Report")},
                     {QStringLiteral("e4"), QString()},
                     {QStringLiteral("e5"), QStringLiteral("Report")}};
    // With three keys in flight and five keys in all, keys 0 to 2 start first. After key k is
    // finished and ended, key k + 3 starts while keys remain: start 3 follows end 0, and start 4
    // follows end 1.
    AheadPrinter printer(f.work, 3);
    const QStringList keys{QStringLiteral("e1"), QStringLiteral("e2"), QStringLiteral("e3"), QStringLiteral("e4"),
                           QStringLiteral("e5")};
    ConversionWorker run(f.Options(keys), printer, f.mail, f.stop, f.state);
    run.m_clock = FixedClock;
    QSignalSpy status(&run, &ConversionWorker::RowStatusChanged);
    QSignalSpy destination(&run, &ConversionWorker::RowDestinationChanged);
    run.Run();

    EXPECT_EQ(printer.log, (QStringList{QStringLiteral("start 0"), QStringLiteral("start 1"), QStringLiteral("start 2"),
                                        QStringLiteral("finish 0"), QStringLiteral("end 0"), QStringLiteral("start 3"),
                                        QStringLiteral("finish 1"), QStringLiteral("end 1"), QStringLiteral("start 4"),
                                        QStringLiteral("finish 2"), QStringLiteral("end 2"), QStringLiteral("finish 3"),
                                        QStringLiteral("end 3"), QStringLiteral("finish 4"), QStringLiteral("end 4")}));
    // Once keys can be in flight, PrintPdfAuto is never called.
    EXPECT_TRUE(printer.printed.empty()) << "no key went one at a time";
    QStringList order;
    for (const QList<QVariant>& args : status)
        order << QStringLiteral("%1 %2").arg(args.at(0).toInt()).arg(args.at(1).toString());
    QStringList expected;
    for (int i = 0; i < keys.size(); ++i)
        expected << QStringLiteral("%1 Converting...").arg(i) << QStringLiteral("%1 Done.").arg(i);
    EXPECT_EQ(order, expected);
    const QString out = f.OutputFolder();
    ASSERT_EQ(destination.count(), 5);
    // The saved names follow the row order, not the order in which keys started. The fourth row
    // has an empty title, so the fifth Report becomes Report(3).
    const QStringList names{QStringLiteral("Report.pdf"), QStringLiteral("Report(1).pdf"),
                            QStringLiteral("Report(2).pdf"), QStringLiteral("No Subject.pdf"),
                            QStringLiteral("Report(3).pdf")};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(destination.at(i).at(1).toString(), out + QLatin1Char('/') + names[i]);
        QFile saved(out + QLatin1Char('/') + names[i]);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(saved.readAll().contains("% row " + QByteArray::number(i))) << names[i].toStdString();
    }
    EXPECT_EQ(f.state.m_Converted.Get().size(), 5);
    EXPECT_EQ(printer.ended, 1);
}

// A stop seen by the key in turn ends the run there, as it would one key at a time: the keys
// printed ahead are let go, their rows stay "Pending.", and nothing of theirs is saved.
TEST(ConversionRun, StopWithKeysInFlightLetsGoOfTheOnesAhead)
{
    Fixture f;
    AheadPrinter printer(f.work, 3);
    QStringList keys;
    for (int i = 1; i <= 6; ++i)
        keys << QStringLiteral("e%1").arg(i);
    // The finish of key 1 raises the stop flag and returns -1. By then keys 2 and 3 were already
    // started, key 3 right after key 0 ended, while keys 4 and 5 never start.
    printer.finish = [&](int index) {
        if (index == 1) {
            f.stop = 1;  // the user pressed Stop while this key printed
            return -1;
        }
        return 1;
    };
    ConversionWorker run(f.Options(keys), printer, f.mail, f.stop, f.state);
    run.m_clock = FixedClock;
    QSignalSpy status(&run, &ConversionWorker::RowStatusChanged);
    QSignalSpy ended(&run, &ConversionWorker::RunEnded);
    run.Run();

    const auto rows = Statuses(status);
    EXPECT_EQ(rows.at(0), (QStringList{QStringLiteral("Converting..."), QStringLiteral("Done.")}));
    EXPECT_EQ(rows.at(1), (QStringList{QStringLiteral("Converting..."), QStringLiteral("Stopped.")}));
    EXPECT_EQ(rows.size(), 2u) << "later rows stay Pending.";
    // The filter keeps only the EndKey lines: keys 0 to 3 were each ended, and that includes the
    // two started ahead.
    EXPECT_EQ(printer.log.filter(QStringLiteral("end ")),
              (QStringList{QStringLiteral("end 0"), QStringLiteral("end 1"), QStringLiteral("end 2"),
                           QStringLiteral("end 3")}));
    EXPECT_EQ(QDir(f.OutputFolder()).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(QDir(f.work).entryList({QStringLiteral("temp-*")}, QDir::Files).isEmpty());
    EXPECT_EQ(f.state.m_Converted.Get().size(), 1);
    EXPECT_TRUE(f.state.m_Failed.Get().isEmpty());
    EXPECT_EQ(f.state.m_nStatusText.load(), Stopped);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_TRUE(ended.at(0).at(0).toBool());
}

// Keys that fail as they start or as they are finished fail in their turn, alone, with the
// text one key at a time gives.
TEST(ConversionRun, KeysInFlightFailInTheirTurn)
{
    // With four in flight: key 1 is not ready, key 2 fails to print, and key 3's finish returns 0.
    // Only the last two give ": Conversion failed.", so a key that is not ready fails without that
    // text, as a failed InitParams does.
    Fixture f;
    AheadPrinter printer(f.work, 4);
    using KeyStart = conversion::RunPrinterSide::KeyStart;
    printer.start = [&](int index) {
        if (index == 1)
            return KeyStart::NotReady;
        if (index == 2)
            return KeyStart::PrintFailed;
        printer.WriteOwnOutput(index);
        return KeyStart::Printing;
    };
    printer.finish = [](int index) { return index == 3 ? 0 : 1; };
    ConversionWorker run(f.Options({QStringLiteral("e1"), QStringLiteral("e2"), QStringLiteral("e3"),
                                    QStringLiteral("e4"), QStringLiteral("e5")}),
                         printer, f.mail, f.stop, f.state);
    run.m_clock = FixedClock;
    QSignalSpy status(&run, &ConversionWorker::RowStatusChanged);
    QSignalSpy texts(&run, &ConversionWorker::ConversionStatus);
    run.Run();

    const auto rows = Statuses(status);
    const QStringList finals{rows.at(0).last(), rows.at(1).last(), rows.at(2).last(), rows.at(3).last(),
                             rows.at(4).last()};
    EXPECT_EQ(finals, (QStringList{QStringLiteral("Done."), QStringLiteral("Failed."), QStringLiteral("Failed."),
                                   QStringLiteral("Failed."), QStringLiteral("Done.")}));
    QStringList failures;
    for (const QList<QVariant>& args : texts) {
        if (args.at(0).toString().endsWith(QStringLiteral(": Conversion failed.")))
            failures << args.at(0).toString();
    }
    EXPECT_EQ(failures,
              (QStringList{QStringLiteral("e3: Conversion failed."), QStringLiteral("e4: Conversion failed.")}));
    EXPECT_EQ(f.state.m_Converted.Get().size(), 2);
    EXPECT_EQ(f.state.m_Failed.Get().size(), 3);
}

// #14: however a run ends, the printer side removes its job files (the argument file holds the
// passwords in clear) before the results are shown.
TEST(ConversionRun, EveryRunEndsByRemovingTheJobFiles)
{
    // Covers the three ways a run ends. In the stopped case the print also raises the flag, and
    // the run must still end the printer side exactly once.
    struct Case {
        const char* name;
        int printResult;
        bool stop;
    };
    const Case cases[] = {
        {.name = "done", .printResult = 1, .stop = false},
        {.name = "failed", .printResult = 0, .stop = false},
        {.name = "stopped", .printResult = 0, .stop = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        ConversionWorker run(f.Options({QStringLiteral("e1"), QStringLiteral("e2")}), f.printer, f.mail, f.stop,
                             f.state);
        run.m_clock = FixedClock;
        f.printer.print = [&](int index) {
            f.printer.WriteOutput(index);
            f.stop = c.stop ? 1 : 0;
            return c.printResult;
        };
        int endedBeforeResults = -1;
        // Run executes on this thread, so the handler is called as RunEnded is emitted. It records
        // how many ends the printer had seen at that moment.
        QObject::connect(&run, &ConversionWorker::RunEnded, [&] { endedBeforeResults = f.printer.ended; });
        run.Run();
        EXPECT_EQ(f.printer.ended, 1);
        EXPECT_EQ(endedBeforeResults, 1);
    }
}

// #14: the printer's output is its owner's only; the saved PDF is an ordinary file of the user,
// with the mode any new file of theirs gets, and its content is the output's.
TEST(ConversionRun, SavedPdfGetsTheModeOfANewFileNotTheOutputs)
{
    // The output is made owner read/write only before it is saved. The saved PDF must get the same
    // mode as a file the test creates afterwards, and exactly the same bytes.
    Fixture f;
    ConversionWorker run(f.Options({QStringLiteral("e1")}), f.printer, f.mail, f.stop, f.state);
    run.m_clock = FixedClock;
    f.printer.print = [&](int index) {
        f.printer.WriteOutput(index);
        QFile::setPermissions(f.printer.OutputFile(), QFile::ReadOwner | QFile::WriteOwner);
        return 1;
    };
    run.Run();
    QFile fresh(f.dir.filePath(QStringLiteral("fresh")));
    ASSERT_TRUE(fresh.open(QIODevice::WriteOnly));
    fresh.close();
    const QString saved = f.OutputFolder() + QStringLiteral("/No Subject.pdf");
    EXPECT_EQ(QFileInfo(saved).permissions(), QFileInfo(fresh.fileName()).permissions());
    QFile pdf(saved);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.readAll(), QByteArray("%PDF-1.4\n% row 0\n%%EOF\n"));
}

TEST(ConversionRun, FailuresAreCountedAndListedAndTheRunGoesOn)
{
    struct Case {
        const char* name;
        std::function<void(Fixture&)> arrange;
        QStringList expected;  // last status of each row
        QString reason;        // the first failure's reason, for the status pane
    };
    // Each case arranges the fixture before the worker is built. reason is the first failure text
    // the state records, and it stays empty for a printer that is not ready and for a thrown
    // exception.
    const std::vector<Case> cases = {
        {.name = "printer not ready",
         .arrange = [](Fixture& f) { f.printer.initResult = [](int i) { return i == 1 ? 0 : 1; }; },
         .expected = {QStringLiteral("Done."), QStringLiteral("Failed."), QStringLiteral("Done.")},
         .reason = QString()},
        {.name = "print failed",
         .arrange =
             [](Fixture& f) {
                 f.printer.print = [&f](int i) {
                     f.printer.WriteOutput(i);
                     return i == 0 ? 0 : 1;
                 };
             },
         .expected = {QStringLiteral("Failed."), QStringLiteral("Done."), QStringLiteral("Done.")},
         .reason = QStringLiteral("Conversion failed.")},
        {.name = "no output file",
         .arrange =
             [](Fixture& f) {
                 // Each print first removes the previous output, so row 1's file cannot stand in
                 // for row 2's. Row 2 then reports success with no file, and fails with "Unknown
                 // error.".
                 f.printer.print = [&f](int i) {
                     QFile::remove(f.printer.OutputFile());  // a print starts by removing the old output
                     if (i != 2)
                         f.printer.WriteOutput(i);
                     return 1;
                 };
             },
         .expected = {QStringLiteral("Done."), QStringLiteral("Done."), QStringLiteral("Failed.")},
         .reason = QStringLiteral("Unknown error.")},
        {.name = "an exception fails one item",
         .arrange =
             [](Fixture& f) {
                 // The exception thrown at index 1 fails only that item, and rows 0 and 2 still
                 // end "Done.".
                 f.printer.print = [&f](int i) -> int {
                     if (i == 1)
                         throw std::runtime_error("library failure");
                     f.printer.WriteOutput(i);
                     return 1;
                 };
             },
         .expected = {QStringLiteral("Done."), QStringLiteral("Failed."), QStringLiteral("Done.")},
         .reason = QString()},
        {.name = "destination removed",
         .arrange = [](Fixture& f) { QDir(f.destination).removeRecursively(); },
         .expected = {QStringLiteral("Failed."), QStringLiteral("Failed."), QStringLiteral("Failed.")},
         .reason = QStringLiteral("Invalid output directory path.")},
        {.name = "destination is a file",
         .arrange =
             [](Fixture& f) {
                 QDir(f.destination).removeRecursively();
                 QFile file(f.destination);
                 file.open(QIODevice::WriteOnly);
             },
         .expected = {QStringLiteral("Failed."), QStringLiteral("Failed."), QStringLiteral("Failed.")},
         .reason = QStringLiteral("Invalid output directory path.")},
        {.name = "dated folder name taken by a file",
         .arrange =
             [](Fixture& f) {
                 // A file already holding the dated folder's name fails every row, with the text
                 // of EEXIST.
                 QFile file(f.OutputFolder());
                 file.open(QIODevice::WriteOnly);
             },
         .expected = {QStringLiteral("Failed."), QStringLiteral("Failed."), QStringLiteral("Failed.")},
         .reason = ErrorText(EEXIST)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The current folder is the key under which each failed item is listed by its subject.
        f.state.m_strCurrentFolder.Set(QStringLiteral("Inbox\\"));
        f.mail.titles = {{QStringLiteral("a"), QStringLiteral("Alpha")},
                         {QStringLiteral("b"), QStringLiteral("Beta")},
                         {QStringLiteral("c"), QStringLiteral("Gamma")}};
        c.arrange(f);
        ConversionWorker run(f.Options({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}), f.printer,
                             f.mail, f.stop, f.state);
        run.m_clock = FixedClock;
        QSignalSpy status(&run, &ConversionWorker::RowStatusChanged);
        run.Run();
        QStringList last;
        for (const auto& [row, statuses] : Statuses(status))
            last << statuses.last();
        EXPECT_EQ(last, c.expected);
        const int failures = static_cast<int>(c.expected.count(QStringLiteral("Failed.")));
        EXPECT_EQ(f.state.m_Failed.Get().size(), failures);
        EXPECT_EQ(f.state.m_Converted.Get().size(), 3 - failures);
        const TextMultiMap failed = f.state.m_FailedItems.Get();
        EXPECT_EQ(static_cast<int>(failed.size()), failures);
        for (const auto& [folder, subject] : failed) {
            EXPECT_EQ(folder, QStringLiteral("Inbox\\"));
            EXPECT_FALSE(subject.isEmpty());
        }
        // A run in which every item failed does not end with "Done." (#15).
        EXPECT_EQ(f.state.m_nStatusText.load(), failures == 3 ? Failed : DoneWithFailures);
        EXPECT_EQ(f.state.m_strFirstFailure.Get(), c.reason);
        // Checked only when all three items failed: in that case the printer's output file must
        // not be left behind.
        EXPECT_FALSE(QFileInfo::exists(f.printer.OutputFile()) && failures == 3);
    }
}

TEST(ConversionRun, ACopyThatFailsFallsBackToUnknown)
{
    struct Case {
        const char* name;
        int failingCopies;
        QString saved;  // empty: not saved
        bool message;
    };
    const std::vector<Case> cases = {
        {.name = "first copy fails", .failingCopies = 1, .saved = QStringLiteral("Unknown.pdf"), .message = false},
        {.name = "both copies fail", .failingCopies = 2, .saved = QString(), .message = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        MessageScript messages;
        f.mail.titles = {{QStringLiteral("e1"), QStringLiteral("Report")}};
        ConversionWorker run(f.Options({QStringLiteral("e1")}), f.printer, f.mail, f.stop, f.state);
        run.m_clock = FixedClock;
        int copies = 0;
        // The first failingCopies calls fail. With 1, the first copy fails (1 > 1 is false) and
        // the second really copies. With 2, both fail, nothing is saved, and "Unknown" is shown.
        run.m_copyFile = [&](const QString& from, const QString& to) {
            return ++copies > c.failingCopies && QFile::copy(from, to);
        };
        QSignalSpy status(&run, &ConversionWorker::RowStatusChanged);
        run.Run();
        const QStringList files = QDir(f.OutputFolder()).entryList(QDir::Files);
        if (c.saved.isEmpty()) {
            EXPECT_TRUE(files.isEmpty());
            EXPECT_EQ(Statuses(status).at(0).last(), QStringLiteral("Failed."));
        } else {
            EXPECT_EQ(files, QStringList{c.saved});
            // After the fallback, the path of the last PDF names Unknown.pdf.
            EXPECT_EQ(run.m_strLastPdf, f.OutputFolder() + QLatin1Char('/') + c.saved);
        }
        EXPECT_EQ(messages.Texts(), c.message ? QStringList{QStringLiteral("Unknown")} : QStringList{});
    }
}

// What a run said: each row's last status, and every status line.
struct RunOutcome {
    QStringList rows;
    QStringList lines;
};

// Sets the fixed clock, runs the worker, and collects each row's last status in row order along
// with every status line.
RunOutcome RunAndListen(ConversionWorker& run)
{
    run.m_clock = FixedClock;
    QSignalSpy status(&run, &ConversionWorker::RowStatusChanged);
    QSignalSpy lines(&run, &ConversionWorker::ConversionStatus);
    run.Run();
    RunOutcome outcome;
    for (const auto& [row, statuses] : Statuses(status))
        outcome.rows << statuses.last();
    for (const QList<QVariant>& args : lines)
        outcome.lines << args.at(0).toString();
    return outcome;
}

// #15: a read-only destination failed every row, yet the status pane said "Done." and the
// status line "No such file or directory" (the reason of a later look-up, not of mkdir).
TEST(ConversionRun, AReadOnlyDestinationFailsEveryRowAndSaysWhy)
{
    Fixture f;
    // Error() of 0 means no read-only folder could be made, so the test is skipped. Otherwise its
    // error gives the expected reason text.
    testing_support::ReadOnlyFolder locked(f.destination);
    if (locked.Error() == 0)
        GTEST_SKIP() << "no read-only folder can be made here (root without the right to mount)";
    const QString reason = ErrorText(locked.Error());
    ConversionWorker run(f.Options({QStringLiteral("e1"), QStringLiteral("e2")}), f.printer, f.mail, f.stop, f.state);

    const RunOutcome outcome = RunAndListen(run);

    EXPECT_EQ(outcome.rows, (QStringList{QStringLiteral("Failed."), QStringLiteral("Failed.")}));
    EXPECT_EQ(outcome.lines, (QStringList{QStringLiteral("e1: ") + reason, QStringLiteral("e2: ") + reason}));
    EXPECT_EQ(f.state.m_nStatusText.load(), Failed);
    EXPECT_EQ(f.state.m_strFirstFailure.Get(), reason);
    EXPECT_EQ(f.state.m_Failed.Get().size(), 2);
    // The mail side was never asked to save attachments.
    EXPECT_TRUE(f.mail.attachmentCalls.empty());
}

// #15: a PDF that cannot be copied onto a full disk leaves no empty or cut PDF, and the status
// line names the reason. The disk is full for the copies alone (a real file size limit).
TEST(ConversionRun, AFullDiskLeavesNoPdfAndSaysWhy)
{
    Fixture f;
    MessageScript messages;
    f.mail.titles = {{QStringLiteral("e1"), QStringLiteral("Report")}};
    ConversionWorker run(f.Options({QStringLiteral("e1")}), f.printer, f.mail, f.stop, f.state);
    // Keeps the worker's default copy and calls it inside a 4-byte file size limit. The limit is
    // scoped to each copy, so the printer's own writes are not cut.
    const auto copy = run.m_copyFile;
    run.m_copyFile = [&copy](const QString& from, const QString& to) {
        testing_support::FileSizeLimit full(4);
        return copy(from, to);
    };

    const RunOutcome outcome = RunAndListen(run);

    EXPECT_EQ(outcome.rows, QStringList{QStringLiteral("Failed.")});
    // Hidden entries are listed too, so not even a partial or temporary copy is left in the dated
    // folder.
    EXPECT_EQ(QDir(f.OutputFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    EXPECT_EQ(messages.Texts(), QStringList{QStringLiteral("Unknown")});
    EXPECT_TRUE(f.mail.attachmentCalls.empty()) << "no attachments of an item without its PDF";
    EXPECT_EQ(outcome.lines, QStringList{QStringLiteral("e1: ") + ErrorText(EFBIG)});
    EXPECT_EQ(f.state.m_nStatusText.load(), Failed);
    EXPECT_EQ(f.state.m_strFirstFailure.Get(), ErrorText(EFBIG));
}

// An item whose attachments the mail side could not save has failed: no PDF is made of it, the
// status line says why, and the run goes on.
TEST(ConversionRun, AttachmentsNotSavedFailTheirItem)
{
    class RefusingMail : public FakeMail {
    public:
        // Still records the call through the base class, then refuses e1. AttachmentError supplies
        // the text used for the status line and for the first failure.
        int SaveItemAttachments(const QString& entryId) override
        {
            FakeMail::SaveItemAttachments(entryId);
            return entryId == QLatin1String("e1") ? conversion::kAttachmentsNotSaved : 1;
        }
        QString AttachmentError() const override { return QStringLiteral("No space left on device"); }
    };
    Fixture f;
    RefusingMail mail;
    mail.titles = {{QStringLiteral("e1"), QStringLiteral("Big")}, {QStringLiteral("e2"), QStringLiteral("Small")}};
    f.state.m_strCurrentFolder.Set(QStringLiteral("Inbox\\"));
    ConversionWorker run(f.Options({QStringLiteral("e1"), QStringLiteral("e2")}), f.printer, mail, f.stop, f.state);

    const RunOutcome outcome = RunAndListen(run);

    EXPECT_EQ(outcome.rows, (QStringList{QStringLiteral("Failed."), QStringLiteral("Done.")}));
    EXPECT_EQ(QDir(f.OutputFolder()).entryList(QDir::Files), QStringList{QStringLiteral("Small.pdf")});
    ASSERT_FALSE(outcome.lines.isEmpty());
    EXPECT_EQ(outcome.lines.front(), QStringLiteral("e1: No space left on device"));
    EXPECT_EQ(f.state.m_FailedItems.Get(), (TextMultiMap{{QStringLiteral("Inbox\\"), QStringLiteral("Big")}}));
    EXPECT_EQ(f.state.m_nStatusText.load(), DoneWithFailures);
    EXPECT_EQ(f.state.m_strFirstFailure.Get(), QStringLiteral("No space left on device"));
}

// Every print of both runs fails at InitParams. The first worker is destroyed at the end of its
// block, yet the state shared by both runs lists only the second run's failure, so each run starts
// a fresh failure list.
TEST(ConversionRun, SecondRunListsOnlyItsOwnFailures)
{
    Fixture f;
    f.printer.initResult = [](int) { return 0; };
    f.mail.titles = {{QStringLiteral("a"), QStringLiteral("First")}, {QStringLiteral("b"), QStringLiteral("Second")}};
    {
        ConversionWorker run(f.Options({QStringLiteral("a")}), f.printer, f.mail, f.stop, f.state);
        run.Run();
    }
    ConversionWorker run(f.Options({QStringLiteral("b")}), f.printer, f.mail, f.stop, f.state);
    run.Run();
    const TextMultiMap failed = f.state.m_FailedItems.Get();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed.begin()->second, QStringLiteral("Second"));
    EXPECT_EQ(f.state.m_Failed.Get().size(), 1);
}

TEST(ConversionRun, FolderRowsReflectTheirItems)
{
    struct Case {
        const char* name;
        std::function<int(Fixture&, ConversionWorker&, int)> print;
        bool stopFirst;
        QString expected;
        int failedCount;
    };
    // In folder scope the mail side prints every item and saves each through the run.
    auto saveTwo = [](Fixture& f, ConversionWorker& run, int) {
        for (int item = 0; item < 2; ++item) {
            f.printer.WriteOutput(item);
            const QString id = QStringLiteral("f%1").arg(item);
            if (run.SaveConvertedFile(f.printer.OutputFile(), QString(), id) == 0)
                f.state.m_Converted.With([&](QStringList& l) { l << id; });
            else
                f.state.m_Failed.With([&](QStringList& l) { l << id; });
        }
        return 1;
    };
    const std::vector<Case> cases = {
        {.name = "all items saved",
         .print = saveTwo,
         .stopFirst = false,
         .expected = QStringLiteral("Done."),
         .failedCount = 0},
        {.name = "stop seen as the print began",
         .print = [](Fixture&, ConversionWorker&, int) { return -1; },
         .stopFirst = true,
         .expected = QStringLiteral("Stopped."),
         .failedCount = 0},
        // Safe form: a folder whose items could not be saved is not shown as done.
        {.name = "items not saved",
         .print = saveTwo,
         .stopFirst = false,
         .expected = QStringLiteral("Failed."),
         .failedCount = 2},
        // A folder that failed as a whole is counted once for the results dialog.
        {.name = "folder print failed",
         .print = [](Fixture&, ConversionWorker&, int) { return 0; },
         .stopFirst = false,
         .expected = QStringLiteral("Failed."),
         .failedCount = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // A failedCount of 2 doubles as the switch that removes the destination, so both
        // SaveConvertedFile calls fail and the folder shows "Failed.".
        if (c.failedCount == 2)
            QDir(f.destination).removeRecursively();
        ConversionWorker run(f.Options({QStringLiteral("Top\\Inbox")}, Folders), f.printer, f.mail, f.stop, f.state);
        run.m_clock = FixedClock;
        // The stop flag is raised before the case's print, so the -1 of "stop seen as the print
        // began" reaches the worker with the flag already set.
        f.printer.print = [&](int index) {
            if (c.stopFirst)
                f.stop = 1;
            return c.print(f, run, index);
        };
        QSignalSpy status(&run, &ConversionWorker::RowStatusChanged);
        QSignalSpy destination(&run, &ConversionWorker::RowDestinationChanged);
        run.Run();
        EXPECT_EQ(Statuses(status).at(0).last(), c.expected);
        EXPECT_EQ(destination.count(), 0) << "folder rows have no destination cell";
        EXPECT_EQ(f.state.m_Failed.Get().size(), c.failedCount);
        if (c.expected == QStringLiteral("Done.")) {
            EXPECT_EQ(QDir(f.OutputFolder()).entryList(QDir::Files).size(), 2);
        }
    }
}

// The paper size, encryption, copy permission and both passwords reach the printer unchanged, in
// one BeginRun call.
TEST(ConversionRun, SettingsReachThePrinterAtTheStart)
{
    Fixture f;
    RunOptions options = f.Options({QStringLiteral("e1")});
    options.paperSize = 1;
    options.encrypt = true;
    options.allowCopy = false;
    options.userPassword = QStringLiteral("open");
    options.ownerPassword = QStringLiteral("perm");
    ConversionWorker run(options, f.printer, f.mail, f.stop, f.state);
    run.Run();
    ASSERT_EQ(f.printer.begun.size(), 1u);
    EXPECT_EQ(f.printer.begun[0].paperSize, 1);
    EXPECT_TRUE(f.printer.begun[0].encrypt);
    EXPECT_FALSE(f.printer.begun[0].allowCopy);
    EXPECT_EQ(f.printer.begun[0].userPassword, QStringLiteral("open"));
    EXPECT_EQ(f.printer.begun[0].ownerPassword, QStringLiteral("perm"));
}

}  // namespace
