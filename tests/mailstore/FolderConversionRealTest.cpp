// Folder runs printed for real: a PST written by the project's PST writer from
// tests/data/folder-conversion.json (duplicate, long, traversal attachment names; a meeting
// request; a sub-folder) and dist-list.pst (an appointment with attached items) go through the
// conversion run, the printer engine (virtual printer on a fresh system root, port monitor,
// companion, Ghostscript) and the handler's folder conversion. PDFs and attachment folders are
// checked on disk, the PDFs with poppler.
#include "mailstore/CZorlaOutlookHandler.h"

#include "conversion/ConversionWorker.h"
#include "mailstore/ListColumns.h"
#include "pdfprinter/ConversionSettings.h"
#include "pdfprinter/EngineNames.h"
#include "pdfprinter/JobHandoff.h"
#include "pdfprinter/PrintJob.h"
#include "platform/mailapi/PffStore.h"
#include "platform/mailapi/StoreObject.h"
#include "platform/mailformat/MemoHeader.h"
#include "platform/mailformat/MhtReader.h"
#include "platform/setup/SetupStep.h"
#include "platform/system/SystemPaths.h"
#include "shell/RunState.h"
#include "common/TestSupport.h"
#include "RealPrinting.h"
#include "MailstoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>

namespace {

// Collapses runs of whitespace to single spaces and trims the ends, so a subject still matches
// when poppler breaks it across lines.
QString PdfText(const QString& path)
{
    return testing_support::PdfText(path).simplified();
}

// Returns an empty array when the file cannot be opened, so a missing attachment fails its
// comparison instead of stopping the test.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The engine's side of the run, as the conversion view's adapter drives it: the settings record
// from the run's options, InitParams and PrintPdfAuto per row, the row handed to the handler.
class EnginePrinter : public conversion::RunPrinterSide, public pdfprinter::JobHandoff {
public:
    // Holds references to the handler and the run state. Both must outlive the printer: the
    // fixture declares them before m_printer, so they are built first and destroyed last.
    EnginePrinter(CZorlaOutlookHandler& handler, const pdfprinter::PrintRunState& run)
        : m_handler(handler), m_run(run)
    {
    }
    // Replaces the global g_ConversionSettings with a fresh record built from the run's options.
    // InitParams and the engine read that global, so BeginRun has to come before the first
    // InitParams. nItems is always the number of keys.
    void BeginRun(const conversion::RunOptions& options) override
    {
        auto settings = std::make_unique<ConversionSettings>();
        settings->ppszItems = options.keys;
        settings->nItems = static_cast<int>(options.keys.size());
        settings->pszOutputFolder = options.destination;
        settings->nPaperSize = options.paperSize;
        g_ConversionSettings = std::move(settings);
    }
    // Points the global record at row index before the engine's own InitParams reads it. value()
    // yields an empty key for an index outside the list.
    int InitParams(int index) override
    {
        g_ConversionSettings->nCurrent = index;
        g_ConversionSettings->pszCurrentItem = g_ConversionSettings->ppszItems.value(index);
        return ::InitParams(nullptr);
    }
    // Passes this object as the job handoff, so the engine calls back into ConvertFolderItems and
    // PrintItem, together with the shared run state.
    int PrintPdfAuto(int index) override { return ::PrintPdfAuto(index, this, nullptr, &m_run); }
    QString OutputFile() const override { return g_strGsOutputFile; }

    // Stores each folder's result in call order, so a test can compare the whole run, for example
    // {1, 1} for two folders.
    int ConvertFolderItems(int nRow, pdfprinter::ItemJobs& jobs) override
    {
        folderResults.push_back(m_handler.ConvertFolderItems(nRow, jobs));
        return folderResults.back();
    }
    // The status window is ignored, and the handler is always called with 0 as its second
    // argument.
    int PrintItem(const QString& entryId, pdfprinter::StatusWindow*) override
    {
        return m_handler.PrintItem(entryId, 0);
    }
    std::vector<int> folderResults;

private:
    CZorlaOutlookHandler& m_handler;
    const pdfprinter::PrintRunState& m_run;
};

// Forwards the run's mail-side calls to the handler. AttachRun gives the handler the run's sink
// for converted files.
class HandlerMail : public conversion::RunMailSide {
public:
    explicit HandlerMail(CZorlaOutlookHandler& handler) : m_handler(handler) {}
    QString GetItemFileTitle(const QString& entryId) override { return m_handler.GetItemFileTitle(entryId); }
    int SaveItemAttachments(const QString& entryId) override { return m_handler.SaveItemAttachments(entryId); }
    void AttachRun(mailstore::ConvertedFileSink* run) override { m_handler.SetConvertedFileSink(run); }

private:
    CZorlaOutlookHandler& m_handler;
};

class FolderConversionRealTest : public ::testing::Test {
protected:
    // Links the run state to the stop flag and sets the folder scope before real printing is
    // prepared. The output folder lives under the temporary system root, so it is removed with it.
    void SetUp() override
    {
        m_state.m_pConversionStop = &m_stop;
        m_state.m_nScope = Folders;
        mailstore_test::PrepareRealPrinting(m_handler, m_stop, m_pauses);
        m_destination = m_root.Path() + QStringLiteral("/out");
        QDir().mkpath(m_destination);
    }

    // Drops the global settings so a later test never sees this run's record. The pointer to
    // m_stop is cleared because m_stop is destroyed with the fixture.
    void TearDown() override
    {
        g_ConversionSettings.reset();
        m_state.m_pConversionStop = nullptr;
    }

    // Wraps the opened PFF store in a dispatch object and hands it to the handler, which the
    // conversion then reads it through.
    void Open(const QString& pst)
    {
        auto store = platform::mailapi::PffStore::Open(pst);
        m_handler.SetStore(COleDispatchDriver(std::make_shared<platform::mailapi::StoreObject>(store)));
    }

    // Inserts one list row per folder in order, so row i belongs to key i. The fixed clock makes
    // the dated output folder predictable. The spy records every RowStatusChanged, and the map
    // keeps the last status for each row.
    void Run(const QStringList& folders)
    {
        conversion::RunOptions options;
        options.keys = folders;
        options.scope = Folders;
        options.destination = m_destination;
        for (const QString& folder : folders)
            m_list.InsertItem(m_list.GetItemCount(), folder, -1);
        ConversionWorker run(options, m_printer, m_mail, m_stop, m_state);
        run.m_clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::LocalTime); };
        run.SetFolderList(&m_list);
        QSignalSpy status(&run, &ConversionWorker::RowStatusChanged);
        run.Run();
        for (const QList<QVariant>& args : status)
            m_statuses[args.at(0).toInt()] = args.at(1).toString();
    }

    // The dated folder the run writes into, matching the fixed clock set in Run.
    QString Dated() const { return m_destination + QStringLiteral("/Pagevane March05_2024"); }

    testing_support::TempSystemRoot m_root;
    testing_support::MessageScript m_messages;
    RunState m_state;
    std::atomic<int> m_stop{0};
    // Declaration order matters: the state and stop flag come before the handler, and the handler
    // before the two adapters that hold references to it.
    CZorlaOutlookHandler m_handler{&m_state};
    EnginePrinter m_printer{m_handler, m_state};
    HandlerMail m_mail{m_handler};
    mailstore_test::FakeList m_list;
    std::map<int, QString> m_statuses;
    QString m_destination;
    int m_pauses = 0;
};

TEST_F(FolderConversionRealTest, FoldersOfAWrittenPstWithAttachments)
{
    const QString pst = m_root.Path() + QStringLiteral("/folder-conversion.pst");
    ASSERT_TRUE(testing_support::WriteTestPst(QStringLiteral("folder-conversion.json"), pst));
    Open(pst);

    Run({QStringLiteral("Projects"), QStringLiteral("Projects\\Old")});

    // Each of the two folders is reported as converted by the handler, one result per folder in
    // list order.
    EXPECT_EQ(m_printer.folderResults, (std::vector<int>{1, 1}));
    EXPECT_EQ(m_statuses[0], QStringLiteral("Done."));
    EXPECT_EQ(m_statuses[1], QStringLiteral("Done."));
    EXPECT_EQ(m_list.GetItemText(0, FolderProgress), QStringLiteral("66 %"));  // the meeting request is skipped
    EXPECT_EQ(m_list.GetItemText(0, FolderSubject), QStringLiteral("No attachments here"));
    EXPECT_EQ(m_list.GetItemText(1, FolderProgress), QStringLiteral("100 %"));
    // The three converted items match the three PDFs listed below, and no item failed.
    EXPECT_EQ(m_state.m_Converted.Get().size(), 3);
    EXPECT_TRUE(m_state.m_Failed.Get().isEmpty());
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();

    // One PDF per converted item, named after its subject, plus a folder of the same name for each
    // item that has attachments.
    EXPECT_EQ(QDir(Dated()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("Archived note"), QStringLiteral("Archived note.pdf"),
                           QStringLiteral("No attachments here.pdf"), QStringLiteral("Quarterly numbers"),
                           QStringLiteral("Quarterly numbers.pdf")}));
    for (const char* subject : {"Quarterly numbers", "No attachments here", "Archived note"})
        EXPECT_TRUE(PdfText(Dated() + QLatin1Char('/') + QLatin1String(subject) + QStringLiteral(".pdf")).contains(QLatin1String(subject)))
            << subject;

    const QString folder = Dated() + QStringLiteral("/Quarterly numbers/");
    // The names expected after saving: repeated names get "(1)", and path separators and dot-only
    // names become underscores.
    const std::pair<QString, QByteArray> kSaved[] = {
        {QStringLiteral("a.txt"), "first a"},
        {QStringLiteral("a(1).txt"), "second a"},
        {QStringLiteral("b.doc"), "b document"},
        {QStringLiteral("README"), "readme one"},
        {QStringLiteral("README(1)"), "readme two"},
        {QString(56, QLatin1Char('L')) + QStringLiteral(".docx"), "long name"},
        {QStringLiteral(".._.._escape.txt"), "tried to escape"},
        {QStringLiteral("sub_dir_name.txt"), "nested name"},
        {QStringLiteral("__"), "dot dot"},
    };
    // Sorted so it lines up with the name-ordered directory listing. Hidden is included because
    // ".._.._escape.txt" starts with a dot and would otherwise be left out.
    QStringList expected;
    for (const auto& [name, data] : kSaved) {
        expected << name;
        EXPECT_EQ(ReadAll(folder + name), data) << name.toStdString();
    }
    expected.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    EXPECT_EQ(ReadAll(Dated() + QStringLiteral("/Archived note/notes.txt")), QByteArray("old notes"));
    // The traversal name must not produce a file outside the attachment folder, neither in the
    // destination nor in the system root.
    EXPECT_FALSE(QFile::exists(m_destination + QStringLiteral("/escape.txt")));
    EXPECT_FALSE(QFile::exists(m_root.Path() + QStringLiteral("/escape.txt")));
}

TEST_F(FolderConversionRealTest, AttachedItemsAreSavedAsMht)
{
    Open(testing_support::TestDataPath(QStringLiteral("pst/dist-list.pst")));

    Run({QStringLiteral("Calendar")});

    EXPECT_EQ(m_printer.folderResults, std::vector<int>{1});
    EXPECT_EQ(m_statuses[0], QStringLiteral("Done."));
    ASSERT_EQ(m_state.m_Converted.Get().size(), 1);
    // Exactly one PDF. Its name without ".pdf" (chopped(4)) is the item's title, which also names
    // its attachment folder.
    const QStringList pdfs = QDir(Dated()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    ASSERT_EQ(pdfs.size(), 1);
    const QString title = pdfs.front().chopped(4);
    EXPECT_TRUE(PdfText(Dated() + QLatin1Char('/') + pdfs.front()).contains(title)) << title.toStdString();
    const QDir attachments(Dated() + QLatin1Char('/') + title);
    const QStringList files = attachments.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2) << files.join(QLatin1Char('|')).toStdString();
    // Each attached item is written as MHT, which is checked by both the multipart/related content
    // type and the extension.
    for (const QString& file : files) {
        const QByteArray mht = ReadAll(attachments.filePath(file));
        EXPECT_TRUE(mht.contains("multipart/related")) << file.toStdString();
        EXPECT_TRUE(file.endsWith(QStringLiteral(".mht"))) << file.toStdString();
    }
    // The attached items are changed occurrences of the series: they are named after its subject
    // (not "Untitled") and keep its subject and organizer, with their own dates.
    EXPECT_EQ(files, (QStringList{QStringLiteral("Test appointment(1).mht"), QStringLiteral("Test appointment.mht")}));
    // Each expected file with its occurrence's start time. The two starts differ, which shows each
    // file keeps its own dates.
    const struct {
        QString file;
        QString start;  // the occurrence's own start, in UTC
    } kOccurrences[] = {{QStringLiteral("Test appointment.mht"), QStringLiteral("2016-08-23T16:00:00Z")},
                        {QStringLiteral("Test appointment(1).mht"), QStringLiteral("2016-08-30T17:00:00Z")}};
    for (const auto& occurrence : kOccurrences) {
        SCOPED_TRACE(occurrence.file.toStdString());
        const auto mht = mailformat::MhtReader::FromFile(attachments.filePath(occurrence.file));
        EXPECT_EQ(mht.Header("Subject"), QStringLiteral("Test appointment"));
        EXPECT_EQ(mht.Header("From"), QStringLiteral("<Unknown>"));  // NOTE: the store's own sender
        EXPECT_FALSE(mht.Header("Date").isEmpty());
        // Formats the start the same way the memo header does, then HTML-escapes it as it appears
        // in the saved page.
        const QString start = mailformat::MemoHeader::TimeText(
            QDateTime::fromString(occurrence.start, Qt::ISODate));
        EXPECT_TRUE(mht.Html().contains(QStringLiteral("Start:</b></td><td>") + start.toHtmlEscaped()))
            << start.toStdString() << "\n" << mht.Html().left(1500).toStdString();
        EXPECT_TRUE(mht.Html().contains(QStringLiteral("Subject:</b></td><td>Test appointment")));
    }
}

}  // namespace
