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
#include "pdfprinter/PrinterInstall.h"
#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/ItemPrint.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/Spooler.h"
#include "platform/mailapi/MailLibrary.h"
#include "platform/mailapi/PffStore.h"
#include "platform/mailapi/StoreObject.h"
#include "platform/mailformat/MemoHeader.h"
#include "platform/mailformat/MhtReader.h"
#include "platform/setup/SetupStep.h"
#include "platform/system/GuiThreadCall.h"
#include "platform/system/SystemPaths.h"
#include "shell/CListviewmails.h"
#include "shell/CTreeviewfolders.h"
#include "shell/FolderTreeModel.h"
#include "shell/RunState.h"
#include "common/TestSupport.h"
#include "RealPrinting.h"
#include "MailstoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>

namespace {

QString PdfText(const QString& path)
{
    return testing_support::PdfText(path).simplified();
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject Mail(const QString& subject)
{
    return QJsonObject{{QStringLiteral("subject"), subject},
                       {QStringLiteral("sender_name"), QStringLiteral("Ann Example")},
                       {QStringLiteral("body"), QStringLiteral("Body of ") + subject}};
}

// `mail` with its attachments: pictures (file name, PNG bytes) and attached mails, in that order.
QJsonObject WithFiles(QJsonObject mail, const std::vector<std::pair<QString, QByteArray>>& pictures,
                      const std::vector<QJsonObject>& attachedMails = {})
{
    QJsonArray attachments;
    for (const auto& [name, bytes] : pictures)
        attachments.append(QJsonObject{{QStringLiteral("filename"), name},
                                       {QStringLiteral("mime_type"), QStringLiteral("image/png")},
                                       {QStringLiteral("data_base64"), QString::fromLatin1(bytes.toBase64())}});
    for (const QJsonObject& attached : attachedMails)
        attachments.append(QJsonObject{{QStringLiteral("message"), attached}});
    mail.insert(QStringLiteral("attachments"), attachments);
    return mail;
}

QByteArray StoreWithFolders(const QJsonArray& folders)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("store_name"), QStringLiteral("Written store")},
                                     {QStringLiteral("folders"), folders}})
        .toJson();
}

// The engine's side of the run, as the conversion view's adapter drives it: the settings record
// from the run's options, InitParams and PrintPdfAuto per row, the row handed to the handler.
class EnginePrinter : public conversion::RunPrinterSide, public pdfprinter::JobHandoff {
public:
    EnginePrinter(CZorlaOutlookHandler& handler, const pdfprinter::PrintRunState& run,
                  platform::MessageHandler showMessage)
        : m_handler(handler),
          m_run(run)
    {
        m_job.showMessage = std::move(showMessage);
    }
    void BeginRun(const conversion::RunOptions& options) override
    {
        auto settings = std::make_unique<ConversionSettings>();
        settings->ppszItems = options.keys;
        settings->nItems = static_cast<int>(options.keys.size());
        settings->pszOutputFolder = options.destination;
        settings->nPaperSize = options.paperSize;
        g_ConversionSettings = std::move(settings);
    }
    int InitParams(int index) override
    {
        g_ConversionSettings->nCurrent = index;
        g_ConversionSettings->pszCurrentItem = g_ConversionSettings->ppszItems.value(index);
        return ::InitParams(nullptr, &m_job);
    }
    int PrintPdfAuto(int index) override { return ::PrintPdfAuto(index, this, &m_run, m_job); }
    QString OutputFile() const override { return m_job.g_strGsOutputFile; }

    int ConvertFolderItems(int nRow, pdfprinter::ItemJobs& jobs) override
    {
        folderResults.push_back(oneAtATime ? m_handler.ConvertFolderItems(nRow, m_job)
                                           : m_handler.ConvertFolderItems(nRow, jobs));
        return folderResults.back();
    }
    int PrintItem(const QString& entryId, quintptr, const pdfprinter::PrintJob& job) override
    {
        return m_handler.PrintItem(entryId, 0, job);
    }
    std::vector<int> folderResults;
    bool oneAtATime = false;  // the row's own job for every item, as the handler does without jobs

private:
    CZorlaOutlookHandler& m_handler;
    const pdfprinter::PrintRunState& m_run;
    pdfprinter::PrintJob m_job;
};

class HandlerMail : public mailstore::RunMailSide {
public:
    explicit HandlerMail(CZorlaOutlookHandler& handler) : m_handler(handler) {}
    QString GetItemFileTitle(const QString& entryId) override { return m_handler.GetItemFileTitle(entryId); }
    int SaveItemAttachments(const QString& entryId) override { return m_handler.SaveItemAttachments(entryId); }
    void SetConvertedFileSink(mailstore::ConvertedFileSink* run) override { m_handler.SetConvertedFileSink(run); }

private:
    CZorlaOutlookHandler& m_handler;
};

class FolderConversionRealTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_state.m_pConversionStop = &m_stop;
        m_state.m_nScope = Folders;
        Use(m_handler);
        m_destination = m_root.Path() + QStringLiteral("/out");
        QDir().mkpath(m_destination);
    }

    // From now on the run prints and saves through `handler` (one made on m_state).
    void Use(CZorlaOutlookHandler& handler)
    {
        mailstore_test::PrepareRealPrinting(handler);
        m_printer = std::make_unique<EnginePrinter>(handler, m_state, m_messages.Handler());
        m_mail = std::make_unique<HandlerMail>(handler);
    }

    void TearDown() override
    {
        g_ConversionSettings.reset();
        m_state.m_pConversionStop = nullptr;
    }

    // `library`: the seams of the store's objects (none: the items print on the default printer).
    void Open(const QString& pst, platform::mailapi::MailLibraryOptions library = {})
    {
        auto store = platform::mailapi::PffStore::Open(pst);
        const platform::mailapi::MailLibrary objects(std::move(library));
        m_handler.SetStore(
            COleDispatchDriver(std::make_shared<platform::mailapi::StoreObject>(objects.Options(), store)));
    }

    void Run(const QStringList& folders)
    {
        for (const QString& folder : folders)
            m_list.InsertItem(m_list.GetItemCount(), folder, -1);
        RunListedRows();
    }

    // Runs the rows of the folder list, as the conversion view runs them.
    void RunListedRows()
    {
        conversion::RunOptions options;
        for (int row = 0; row < m_list.GetItemCount(); ++row)
            options.keys << m_list.GetItemText(row, FolderName);
        options.scope = Folders;
        options.destination = m_destination;
        ConversionWorker run(options, *m_printer, *m_mail, m_stop, m_state);
        run.m_clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::LocalTime); };
        run.SetFolderList(&m_list);
        QSignalSpy status(&run, &ConversionWorker::RowStatusChanged);
        run.Run();
        for (const QList<QVariant>& args : status)
            m_statuses[args.at(0).toInt()] = args.at(1).toString();
    }

    QString Dated() const { return m_destination + QStringLiteral("/Pagevane March05_2024"); }

    // Writes a store whose folder "Inbox" holds `mail`, and opens it.
    void OpenInboxWith(const QJsonObject& mail)
    {
        const QString pst = testing_support::WritePstFromJson(
            m_root.Path(), StoreWithFolders({QJsonObject{{QStringLiteral("name"), QStringLiteral("Inbox")},
                                                         {QStringLiteral("messages"), QJsonArray{mail}}}}));
        ASSERT_FALSE(pst.isEmpty());
        Open(pst);
    }

    testing_support::TempSystemRoot m_root;
    testing_support::MessageScript m_messages;
    RunState m_state;
    std::atomic<int> m_stop{0};
    int m_pauses = 0;
    CZorlaOutlookHandler m_handler{&m_state, mailstore_test::RealPrintingOptions(m_stop, m_pauses)};
    std::unique_ptr<EnginePrinter> m_printer;
    std::unique_ptr<HandlerMail> m_mail;
    mailstore_test::FakeList m_list;
    std::map<int, QString> m_statuses;
    QString m_destination;
};

TEST_F(FolderConversionRealTest, FoldersOfAWrittenPstWithAttachments)
{
    const QString pst = m_root.Path() + QStringLiteral("/folder-conversion.pst");
    ASSERT_TRUE(testing_support::WriteTestPst(QStringLiteral("folder-conversion.json"), pst));
    Open(pst);

    Run({QStringLiteral("Projects"), QStringLiteral("Projects\\Old")});

    EXPECT_EQ(m_printer->folderResults, (std::vector<int>{1, 1}));
    EXPECT_EQ(m_statuses[0], QStringLiteral("Done."));
    EXPECT_EQ(m_statuses[1], QStringLiteral("Done."));
    EXPECT_EQ(m_list.GetItemText(0, FolderProgress), QStringLiteral("66 %"));  // the meeting request is skipped
    EXPECT_EQ(m_list.GetItemText(0, FolderSubject), QStringLiteral("No attachments here"));
    EXPECT_EQ(m_list.GetItemText(1, FolderProgress), QStringLiteral("100 %"));
    EXPECT_EQ(m_state.m_Converted.Get().size(), 3);
    EXPECT_TRUE(m_state.m_Failed.Get().isEmpty());
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();

    EXPECT_EQ(QDir(Dated()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("Archived note"), QStringLiteral("Archived note.pdf"),
                           QStringLiteral("No attachments here.pdf"), QStringLiteral("Quarterly numbers"),
                           QStringLiteral("Quarterly numbers.pdf")}));
    for (const char* subject : {"Quarterly numbers", "No attachments here", "Archived note"})
        EXPECT_TRUE(PdfText(Dated() + QLatin1Char('/') + QLatin1String(subject) + QStringLiteral(".pdf"))
                        .contains(QLatin1String(subject)))
            << subject;

    const QString folder = Dated() + QStringLiteral("/Quarterly numbers/");
    const std::pair<QString, QByteArray> kSaved[] = {
        {QStringLiteral("a.txt"), "first a"},
        {QStringLiteral("a(1).txt"), "second a"},
        {QStringLiteral("b.doc"), "b document"},
        {QStringLiteral("README"), "readme one"},
        {QStringLiteral("README(1)"), "readme two"},
        {QString(56, QLatin1Char('L')) + QStringLiteral(".docx"), "long name"},
        {QStringLiteral("_._.._escape.txt"), "tried to escape"},
        {QStringLiteral("sub_dir_name.txt"), "nested name"},
        {QStringLiteral("__"), "dot dot"},
    };
    QStringList expected;
    for (const auto& [name, data] : kSaved) {
        expected << name;
        EXPECT_EQ(ReadAll(folder + name), data) << name.toStdString();
    }
    expected.sort();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    EXPECT_EQ(ReadAll(Dated() + QStringLiteral("/Archived note/notes.txt")), QByteArray("old notes"));
    EXPECT_FALSE(QFile::exists(m_destination + QStringLiteral("/escape.txt")));
    EXPECT_FALSE(QFile::exists(m_root.Path() + QStringLiteral("/escape.txt")));
}

TEST_F(FolderConversionRealTest, AttachedItemsAreSavedAsMht)
{
    Open(testing_support::TestDataPath(QStringLiteral("pst/dist-list.pst")));

    Run({QStringLiteral("Calendar")});

    EXPECT_EQ(m_printer->folderResults, std::vector<int>{1});
    EXPECT_EQ(m_statuses[0], QStringLiteral("Done."));
    ASSERT_EQ(m_state.m_Converted.Get().size(), 1);
    const QStringList pdfs = QDir(Dated()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    ASSERT_EQ(pdfs.size(), 1);
    const QString title = pdfs.front().chopped(4);
    EXPECT_TRUE(PdfText(Dated() + QLatin1Char('/') + pdfs.front()).contains(title)) << title.toStdString();
    const QDir attachments(Dated() + QLatin1Char('/') + title);
    const QStringList files = attachments.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2) << files.join(QLatin1Char('|')).toStdString();
    for (const QString& file : files) {
        const QByteArray mht = ReadAll(attachments.filePath(file));
        EXPECT_TRUE(mht.contains("multipart/related")) << file.toStdString();
        EXPECT_TRUE(file.endsWith(QStringLiteral(".mht"))) << file.toStdString();
    }
    // The attached items are changed occurrences of the series: they are named after its subject
    // (not "Untitled") and keep its subject and organizer, with their own dates.
    EXPECT_EQ(files, (QStringList{QStringLiteral("Test appointment(1).mht"), QStringLiteral("Test appointment.mht")}));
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
        const QString start = mailformat::MemoHeader::TimeText(QDateTime::fromString(occurrence.start, Qt::ISODate));
        EXPECT_TRUE(mht.Html().contains(QStringLiteral("Start:</b></td><td>") + start.toHtmlEscaped()))
            << start.toStdString() << "\n"
            << mht.Html().left(1500).toStdString();
        EXPECT_TRUE(mht.Html().contains(QStringLiteral("Subject:</b></td><td>Test appointment")));
    }
}

// #23: a mail attached to a mail was saved as "<subject>.mht" alone: its pictures, and those of
// the mails attached to it, were lost (one picture of four). A written store nests three mails,
// each with a picture, below the converted one.
TEST_F(FolderConversionRealTest, AttachedMailsKeepTheirPicturesAllTheWayDown)
{
    const QByteArray top = testing_support::PngBytes(QColor(200, 30, 30));
    const QByteArray alpha = testing_support::PngBytes(QColor(30, 200, 30));
    const QByteArray beta = testing_support::PngBytes(QColor(30, 30, 200));
    const QByteArray gamma = testing_support::PngBytes(QColor(200, 200, 30));
    const QJsonObject gammaMail = WithFiles(Mail(QStringLiteral("Gamma")), {{QStringLiteral("gamma.png"), gamma}});
    const QJsonObject betaMail = WithFiles(Mail(QStringLiteral("Beta")), {{QStringLiteral("beta.png"), beta}},
                                           {gammaMail});
    const QJsonObject alphaMail = WithFiles(Mail(QStringLiteral("Alpha")), {{QStringLiteral("alpha.png"), alpha}},
                                            {betaMail});
    const QJsonObject topMail = WithFiles(Mail(QStringLiteral("Pictures")), {{QStringLiteral("top.png"), top}},
                                          {alphaMail});
    ASSERT_NO_FATAL_FAILURE(OpenInboxWith(topMail));

    Run({QStringLiteral("Inbox")});

    EXPECT_EQ(m_statuses[0], QStringLiteral("Done."));
    EXPECT_EQ(m_state.m_Converted.Get().size(), 1);
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
    const QString item = Dated() + QStringLiteral("/Pictures/");
    const std::pair<QString, QByteArray> kPictures[] = {
        {QStringLiteral("top.png"), top},
        {QStringLiteral("Alpha/alpha.png"), alpha},
        {QStringLiteral("Alpha/Beta/beta.png"), beta},
        {QStringLiteral("Alpha/Beta/Gamma/gamma.png"), gamma},
    };
    for (const auto& [path, bytes] : kPictures)
        EXPECT_EQ(ReadAll(item + path), bytes) << path.toStdString();
    for (const char* mht : {"Alpha.mht", "Alpha/Beta.mht", "Alpha/Beta/Gamma.mht"})
        EXPECT_TRUE(ReadAll(item + QLatin1String(mht)).contains("multipart/related")) << mht;
}

// A hostile store whose attached mail holds the same attachment again, without end: the item is
// converted (it once took the program down with the stack), its attached mails saved a bounded
// number of levels down.
TEST_F(FolderConversionRealTest, AttachedMailsThatHoldThemselvesEndAtABoundedDepth)
{
    QJsonObject looping = Mail(QStringLiteral("Looping"));
    looping.insert(QStringLiteral("attachments"),
                   QJsonArray{QJsonObject{{QStringLiteral("filename"), QStringLiteral("x.txt")},
                                          {QStringLiteral("data_text"), QStringLiteral("kept")}},
                              QJsonObject{{QStringLiteral("loop"), true},
                                          {QStringLiteral("message"), Mail(QStringLiteral("Inner"))}}});
    ASSERT_NO_FATAL_FAILURE(OpenInboxWith(looping));

    Run({QStringLiteral("Inbox")});

    EXPECT_EQ(m_statuses[0], QStringLiteral("Done."));
    EXPECT_TRUE(PdfText(Dated() + QStringLiteral("/Looping.pdf")).contains(QStringLiteral("Looping")));
    EXPECT_EQ(ReadAll(Dated() + QStringLiteral("/Looping/x.txt")), QByteArray("kept"));
    QString folder = Dated() + QStringLiteral("/Looping");
    int levels = 0;
    for (; QFileInfo(folder + QStringLiteral("/Inner.mht")).isFile(); folder += QStringLiteral("/Inner"))
        ++levels;
    EXPECT_EQ(levels, 17) << "the item's own attached mail and 16 levels below it";
}

// #23: clicking the label of a checked folder whose sub-folders are mixed marked it partly
// checked, and Convert Selected Folders then made no row for it: its own items were not
// converted. Listing a folder never changes whether it is converted.
TEST_F(FolderConversionRealTest, ACheckedFolderWhoseLabelWasClickedIsConverted)
{
    const QJsonObject current{{QStringLiteral("name"), QStringLiteral("Current")},
                              {QStringLiteral("messages"), QJsonArray{Mail(QStringLiteral("Current status"))}}};
    const QJsonObject old{{QStringLiteral("name"), QStringLiteral("Old")},
                          {QStringLiteral("messages"), QJsonArray{Mail(QStringLiteral("Old minutes"))}}};
    const QJsonObject projects{{QStringLiteral("name"), QStringLiteral("Projects")},
                               {QStringLiteral("messages"), QJsonArray{Mail(QStringLiteral("Project plan")),
                                                                       Mail(QStringLiteral("Project budget"))}},
                               {QStringLiteral("folders"), QJsonArray{current, old}}};
    const QString pst = testing_support::WritePstFromJson(m_root.Path(), StoreWithFolders({projects}));
    ASSERT_FALSE(pst.isEmpty());

    // The browser's tree and item list on this run's state.
    QSplitter panes;
    auto* tree = new CTreeviewfolders(m_state);
    auto* list = new CListviewmails;
    panes.addWidget(tree);
    panes.addWidget(list);
    tree->SetItemListView(list);
    panes.resize(1000, 600);
    panes.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panes));
    tree->LoadStore(pst, false);
    tree->expandAll();
    const auto folder = [tree](const QString& label) {
        const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, label, 1,
                                                           Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? TVI_NONE : tree->ItemFromIndex(found.constFirst());
    };
    const HTREEITEM projectsItem = folder(QStringLiteral("Projects"));
    const HTREEITEM oldItem = folder(QStringLiteral("Old"));
    ASSERT_NE(projectsItem, TVI_NONE);
    ASSERT_NE(oldItem, TVI_NONE);
    // Projects checked with its branch, then Old unchecked: Projects stays checked.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->CheckBoxRect(projectsItem).center());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->CheckBoxRect(oldItem).center());
    ASSERT_EQ(tree->m_pTree->GetCheckState(projectsItem), shell::Checked);

    // Its label lists it (#17), and it stays checked; so does a move onto it with the keys.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->LabelRect(projectsItem).center());
    EXPECT_EQ(list->GetListCtrl()->GetItemCount(), 2);
    EXPECT_EQ(tree->m_pTree->GetCheckState(projectsItem), shell::Checked);
    QSignalSpy quietDone(tree, &CTreeviewfolders::QuietFillFinished);
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Up);
    ASSERT_EQ(tree->ItemFromIndex(tree->currentIndex()), projectsItem);
    ASSERT_TRUE(quietDone.wait(20000));
    EXPECT_EQ(tree->m_pTree->GetCheckState(projectsItem), shell::Checked);

    Use(tree->m_Handler);
    tree->m_Handler.AddCheckedFoldersToConversionList(&m_list, tree->m_pTree->GetRootItem(), tree->m_pTree);
    RunListedRows();

    EXPECT_EQ(m_statuses[0], QStringLiteral("Done."));
    EXPECT_EQ(m_state.m_Converted.Get().size(), 3);
    EXPECT_EQ(QDir(Dated()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Current status.pdf"), QStringLiteral("Project budget.pdf"),
                           QStringLiteral("Project plan.pdf")}));
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
}

// #24: the items of a folder printed ahead of the one being saved, through jobs of their own on
// several companions at once, for real.
class ItemsInFlightRealTest : public FolderConversionRealTest {
protected:
    void SetUp() override
    {
        FolderConversionRealTest::SetUp();
        // Three jobs converted at once: six items in flight.
        platform::Registry::CreateKey(platform::RegHive::LocalMachine, platform::Spooler::DespoolJobsKey());
        ASSERT_EQ(platform::Registry::SetDword(platform::RegHive::LocalMachine, platform::Spooler::DespoolJobsKey(),
                                               platform::Spooler::kDespoolJobsValue, 3),
                  0);
        // Two items laid out at once, whatever the machine's cores.
        platform::Registry::CreateKey(platform::RegHive::CurrentUser, platform::mailapi::kPrintSettingsKey);
        ASSERT_EQ(platform::Registry::SetDword(platform::RegHive::CurrentUser, platform::mailapi::kPrintSettingsKey,
                                               platform::mailapi::kItemLayoutsValue, 2),
                  0);
    }

    // Runs the rows on a thread of their own, as the window's worker does: the items are then
    // started on the starter threads, while this thread lays their pages out.
    void RunOnWorker(const QStringList& folders)
    {
        QThread* worker = platform::MakeThread([&] { Run(folders); });
        worker->start();
        platform::WaitForThread(worker);
        delete worker;
    }

    // Runs the rows of "Inbox" and stops the run as the third item is saved, then looks at what
    // was written and left.
    void StopAtTheThirdItem(bool onWorker);

    // A store of one folder "Inbox" whose items have these subjects and the bodies "body 1", ...
    QString WriteStore(const QStringList& subjects)
    {
        QStringList messages;
        for (int i = 0; i < subjects.size(); ++i)
            messages << QStringLiteral(R"({"subject": "%1", "sender_name": "Ann Example", "body": "body %2"})")
                            .arg(subjects[i])
                            .arg(i + 1);
        return testing_support::WritePstFromJson(
            m_root.Path(), (QStringLiteral(R"({"store_name": "In flight", "folders": [{"name": "Inbox", "messages": [)")
                            + messages.join(QLatin1Char(',')) + QStringLiteral("]}]}"))
                               .toUtf8());
    }
    // The files of the dated folder, each with the body its PDF shows.
    std::map<QString, QString> Saved() const
    {
        std::map<QString, QString> saved;
        static const QRegularExpression body(QStringLiteral("body \\d+"));
        for (const QString& name : QDir(Dated()).entryList(QDir::Files, QDir::Name))
            saved[name] = body.match(PdfText(Dated() + QLatin1Char('/') + name)).captured();
        return saved;
    }
    QStringList JobFiles() const
    {
        return QDir(platform::WorkingFolder())
            .entryList({QStringLiteral("pdfwrite-*"), QStringLiteral("temp-*")}, QDir::Files);
    }
};

TEST_F(ItemsInFlightRealTest, NamesNumbersAndCountsAreThoseOfOneItemAtATime)
{
    const QStringList subjects{QStringLiteral("Report"),
                               QStringLiteral("Report"),
                               QStringLiteral("Minutes"),
                               QStringLiteral("Report"),
                               QString(),
                               QStringLiteral("Minutes"),
                               QStringLiteral("Budget: Q1/Q2"),
                               QStringLiteral("Report"),
                               QStringLiteral("Notes"),
                               QString(),
                               QStringLiteral("Report"),
                               QStringLiteral("Minutes")};
    const QString pst = WriteStore(subjects);
    ASSERT_FALSE(pst.isEmpty());
    Open(pst);
    struct Outcome {
        std::map<QString, QString> saved;
        QStringList cells;  // the folder row's subject and progress cells as they were written
        qsizetype converted = 0;
        int mostInFlight = 0;  // argument files of jobs of their own, at most, while items were saved
    };
    const auto run = [&](bool oneAtATime, bool onWorker) {
        Outcome outcome;
        m_printer->oneAtATime = oneAtATime;
        m_list.onText = [&](int, int column, const QString& text) {
            if (column == FolderSubject || column == FolderProgress)
                outcome.cells << text;
            const auto files =
                QDir(platform::WorkingFolder()).entryList({QStringLiteral("pdfwrite-*.txt")}, QDir::Files);
            outcome.mostInFlight = std::max(outcome.mostInFlight, static_cast<int>(files.size()));
        };
        if (onWorker)
            RunOnWorker({QStringLiteral("Inbox")});
        else
            Run({QStringLiteral("Inbox")});
        m_list.onText = nullptr;
        m_list.DeleteAllItems();
        outcome.saved = Saved();
        outcome.converted = m_state.m_Converted.Get().size();
        QDir(Dated()).removeRecursively();
        return outcome;
    };
    Outcome ahead = run(false, false);
    const Outcome started = run(false, true);  // several items printed at once
    EXPECT_EQ(m_statuses[0], QStringLiteral("Done."));
    const Outcome one = run(true, false);
    EXPECT_EQ(m_statuses[0], QStringLiteral("Done."));
    EXPECT_GE(started.mostInFlight, 2);
    EXPECT_EQ(started.converted, subjects.size());
    EXPECT_EQ(started.cells, one.cells);
    EXPECT_EQ(started.saved, one.saved);
    EXPECT_GE(ahead.mostInFlight, 2) << "the items were printed one at a time";
    EXPECT_EQ(one.mostInFlight, 0);
    EXPECT_EQ(ahead.converted, subjects.size());
    EXPECT_EQ(one.converted, subjects.size());
    EXPECT_EQ(ahead.cells, one.cells);
    EXPECT_EQ(ahead.saved, one.saved);
    // Spelled out: the subjects' names in list order, numbered as they were taken.
    EXPECT_EQ(ahead.saved[QStringLiteral("Report.pdf")], QStringLiteral("body 1"));
    EXPECT_EQ(ahead.saved[QStringLiteral("Report(1).pdf")], QStringLiteral("body 2"));
    EXPECT_EQ(ahead.saved[QStringLiteral("Report(4).pdf")], QStringLiteral("body 11"));
    EXPECT_EQ(ahead.saved[QStringLiteral("No Subject(1).pdf")], QStringLiteral("body 10"));
    EXPECT_EQ(ahead.saved[QStringLiteral("Minutes(2).pdf")], QStringLiteral("body 12"));
    EXPECT_TRUE(JobFiles().isEmpty()) << JobFiles().join(QLatin1Char(' ')).toStdString();
}

// The jobs' files are the owner's only while they exist, and none is left when the run ends.
TEST_F(ItemsInFlightRealTest, JobFilesArePrivateAndGoneAfterTheRun)
{
    QStringList subjects;
    for (int i = 1; i <= 8; ++i)
        subjects << QStringLiteral("Item %1").arg(i);
    Open(WriteStore(subjects));
    QStringList seen;
    m_list.onText = [&](int, int column, const QString&) {
        if (column != FolderProgress)
            return;
        for (const QString& name : JobFiles()) {
            const QString path = platform::WorkingFolder() + QLatin1Char('/') + name;
            const int mode = testing_support::FileMode(path);
            if (mode >= 0 && !seen.contains(name)) {  // a file may go between the listing and the look
                seen << name;
                EXPECT_EQ(mode, 0600) << name.toStdString();
            }
        }
    };
    Run({QStringLiteral("Inbox")});
    EXPECT_EQ(m_statuses[0], QStringLiteral("Done."));
    EXPECT_FALSE(seen.filter(QStringLiteral("pdfwrite-")).isEmpty());
    EXPECT_TRUE(JobFiles().isEmpty()) << JobFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(QFileInfo(platform::WorkingFolder()).permissions()
                  & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Stop while items are in flight: the run ends at the item in turn, the jobs printed ahead end
// and leave nothing, and the results count the PDFs that were written, each of them whole.
TEST_F(ItemsInFlightRealTest, StopWithItemsInFlightLeavesNoPartialFile)
{
    QStringList subjects;
    for (int i = 1; i <= 16; ++i)
        subjects << QStringLiteral("Item %1").arg(i);
    Open(WriteStore(subjects));
    for (const bool onWorker : {false, true}) {
        SCOPED_TRACE(onWorker ? "items started on several threads" : "items started one by one");
        m_stop = 0;
        m_list.DeleteAllItems();
        QDir(Dated()).removeRecursively();
        StopAtTheThirdItem(onWorker);
    }
}

void ItemsInFlightRealTest::StopAtTheThirdItem(bool onWorker)
{
    int progress = 0;
    m_list.onText = [&](int, int column, const QString&) {
        if (column == FolderProgress && ++progress == 3) {
            // As Stop does it: the request, then the purge of the printer's queue.
            m_stop = 1;
            PurgePrinterQueue(m_messages.Handler());
        }
    };
    if (onWorker)
        RunOnWorker({QStringLiteral("Inbox")});
    else
        Run({QStringLiteral("Inbox")});
    m_list.onText = nullptr;
    EXPECT_EQ(m_statuses[0], QStringLiteral("Stopped."));
    const QStringList written = QDir(Dated()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_EQ(written.size(), m_state.m_Converted.Get().size()) << written.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(written.size(), 3);
    for (const QString& name : written) {
        const testing_support::ToolResult check = testing_support::RunToolResult(
            QStringLiteral("qpdf"), {QStringLiteral("--check"), Dated() + QLatin1Char('/') + name});
        EXPECT_EQ(check.exitCode, 0) << name.toStdString();
    }
    EXPECT_TRUE(JobFiles().isEmpty()) << JobFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QDir(platform::WorkingFolder())
                    .entryList({QStringLiteral("*.part*"), QStringLiteral("*.in*")}, QDir::Files)
                    .isEmpty());
}

// A job that Ghostscript cannot convert fails its own item only, at once and with its reason;
// the items after it convert. So also one item at a time, where every job goes by the row's
// argument file and an earlier item's job printed. (A job that does not end within the port's
// delay fails the same way: the monitor's and the companion's tests end one.)
TEST_F(ItemsInFlightRealTest, FailedJobFailsOnlyItsItem)
{
    const auto breakOne = [](const QString& docName, const QByteArray& job) {
        const QByteArray data = docName == QLatin1String("Broken")
                                    ? "%!PS\n72 700 moveto (x) show showpage\nundefinedthing\n"
                                    : job;
        if (!platform::Spooler::SubmitJob(QStringLiteral("Dorvak PS Printer"), docName, data))
            throw platform::dispatch::DispatchFailure(QStringLiteral("the printer refused the job"));
    };
    Open(WriteStore(
             {QStringLiteral("First"), QStringLiteral("Broken"), QStringLiteral("Middle"), QStringLiteral("Last")}),
         {.callHook = {}, .printJobSink = breakOne});
    for (const bool oneAtATime : {false, true}) {
        SCOPED_TRACE(oneAtATime ? "one item at a time" : "items in flight");
        m_printer->oneAtATime = oneAtATime;
        m_pauses = 0;
        m_list.DeleteAllItems();
        QDir(Dated()).removeRecursively();
        Run({QStringLiteral("Inbox")});
        EXPECT_EQ(m_statuses[0], QStringLiteral("Failed."));
        EXPECT_EQ(QDir(Dated()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name),
                  (QStringList{QStringLiteral("First.pdf"), QStringLiteral("Last.pdf"), QStringLiteral("Middle.pdf")}));
        EXPECT_EQ(m_state.m_Converted.Get().size(), 3);
        QStringList failed;
        for (const auto& [folder, subject] : m_state.m_FailedItems.Get())
            failed << subject;
        EXPECT_EQ(failed, QStringList{QStringLiteral("Broken")});
        EXPECT_TRUE(m_state.m_strFirstFailure.Get().contains(QStringLiteral("zirir: Ghostscript failed")))
            << m_state.m_strFirstFailure.Get().toStdString();
        EXPECT_EQ(m_pauses, 0) << "the failed job was known at once, not after the output wait";
        EXPECT_TRUE(JobFiles().isEmpty()) << JobFiles().join(QLatin1Char(' ')).toStdString();
    }
}

}  // namespace
