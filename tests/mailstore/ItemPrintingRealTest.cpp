// Items printed for real: the printer engine sets up each job (the virtual printer installed on
// a fresh system root prepared by the setup step, "Dorvak PS Printer" made the default), the
// handler prints through the mail library or the rich-text route, and the port monitor's
// companion runs Ghostscript into the output file. The PDFs are checked with poppler.
#include "mailstore/CZorlaOutlookHandler.h"

#include "pdfprinter/ConversionSettings.h"
#include "pdfprinter/EngineNames.h"
#include "pdfprinter/JobHandoff.h"
#include "pdfprinter/PrintJob.h"
#include "platform/mailapi/MemoryStore.h"
#include "platform/mailapi/PffStore.h"
#include "platform/mailapi/StoreObject.h"
#include "platform/mailformat/MailContent.h"
#include "platform/setup/SetupStep.h"
#include "platform/spooler/Spooler.h"
#include "platform/system/SystemPaths.h"
#include "shell/RunState.h"
#include "common/MailBodyLine.h"
#include "common/TestSupport.h"
#include "RealPrinting.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QLocale>

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>

using platform::mailapi::ItemField;

using testing_support::BodyLine;
using testing_support::Collapsed;
using testing_support::PdfFacts;
using testing_support::ReadPdfFacts;

namespace {

// The conversion job's hand-off of an item row to the handler.
class HandlerHandoff : public pdfprinter::JobHandoff {
public:
    explicit HandlerHandoff(CZorlaOutlookHandler& handler) : m_handler(handler) {}
    int ConvertFolderItems(int) override { return 0; }
    int PrintItem(const QString& entryId, pdfprinter::StatusWindow*) override
    {
        return m_handler.PrintItem(entryId, 0);
    }

private:
    CZorlaOutlookHandler& m_handler;
};

class ItemPrintingRealTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_state.m_pConversionStop = &m_stop;
        mailstore_test::PrepareRealPrinting(m_handler, m_stop, m_pauses);
    }

    void TearDown() override
    {
        g_ConversionSettings.reset();
        m_state.m_pConversionStop = nullptr;
    }

    // Sets up the job as the conversion worker does and prints the item; the PDF's path.
    QString Print(const QString& entryId, int paper)
    {
        auto settings = std::make_unique<ConversionSettings>();
        settings->pszCurrentItem = entryId;
        settings->ppszItems = {entryId};
        settings->nItems = 1;
        settings->nPaperSize = paper;
        g_ConversionSettings = std::move(settings);
        EXPECT_EQ(InitParams(nullptr), 1) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
        HandlerHandoff handoff(m_handler);
        EXPECT_EQ(PrintPdfAuto(0, &handoff, nullptr), 1) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
        QString name;
        platform::Spooler::GetDefaultPrinter(&name, 260);
        EXPECT_EQ(name, QStringLiteral("Dorvak PS Printer"));
        const QString copy = m_root.Path() + QStringLiteral("/printed-%1.pdf").arg(++m_printed);
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(g_strGsOutputFile, copy));
        return copy;
    }

    testing_support::TempSystemRoot m_root;
    testing_support::MessageScript m_messages;
    RunState m_state;
    std::atomic<int> m_stop{0};
    CZorlaOutlookHandler m_handler;
    int m_pauses = 0;
    int m_printed = 0;
};

}  // namespace

TEST_F(ItemPrintingRealTest, EveryMailItemOfSupportPst)
{
    auto store = platform::mailapi::PffStore::Open(testing_support::TestDataPath(QStringLiteral("pst/support.pst")));
    m_handler.m_Store = COleDispatchDriver(std::make_shared<platform::mailapi::StoreObject>(store));
    std::vector<std::shared_ptr<platform::mailapi::MessageSource>> items;
    const std::function<void(platform::mailapi::FolderSource&)> collect = [&](platform::mailapi::FolderSource& folder) {
        for (int i = 0; i < folder.MessageCount(); ++i) {
            auto message = folder.Message(i);
            if (message->Field(ItemField::MessageClass).ToText().startsWith(QLatin1String("IPM.Note")))
                items.push_back(message);
        }
        for (int i = 0; i < folder.FolderCount(); ++i)
            collect(*folder.Folder(i));
    };
    collect(*store->RootFolder());
    ASSERT_GE(items.size(), 10u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const mailformat::MailContent content = items[i]->Content();
        const bool letter = i % 2 == 1;  // both papers, alternately
        SCOPED_TRACE(content.subject.toStdString() + (letter ? " on Letter" : " on A4"));
        const PdfFacts pdf = ReadPdfFacts(Print(items[i]->Field(ItemField::EntryId).ToText(), letter ? PaperLetter : PaperA4));
        EXPECT_TRUE(pdf.pageSize.endsWith(letter ? QLatin1String("(letter)") : QLatin1String("(A4)")))
            << pdf.pageSize.toStdString();
        EXPECT_TRUE(pdf.text.contains(Collapsed(content.subject))) << pdf.text.toStdString();
        EXPECT_TRUE(pdf.text.contains(Collapsed(content.senderName))) << content.senderName.toStdString();
        EXPECT_TRUE(pdf.text.contains(Collapsed(BodyLine(content)))) << BodyLine(content).toStdString();
    }
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
}

namespace {

// The item of that subject in the folder of that path below the store's top folder.
std::shared_ptr<platform::mailapi::MessageSource> FindItem(platform::mailapi::StoreSource& store,
                                                           const QString& folderPath,
                                                           const QString& subject)
{
    std::shared_ptr<platform::mailapi::FolderSource> folder = store.RootFolder();
    for (const QString& name : folderPath.split(QLatin1Char('/'))) {
        std::shared_ptr<platform::mailapi::FolderSource> child;
        for (int i = 0; i < folder->FolderCount() && child == nullptr; ++i) {
            if (folder->Folder(i)->Name() == name)
                child = folder->Folder(i);
        }
        if (child == nullptr)
            return nullptr;
        folder = child;
    }
    for (int i = 0; i < folder->MessageCount(); ++i) {
        if (folder->Message(i)->Field(ItemField::Subject).ToText() == subject)
            return folder->Message(i);
    }
    return nullptr;
}

// Local time for the test: a zone with summer time, so that the offset printed is the one of the
// moment shown, and an English locale with fixed formats.
class LocalTimeOfBerlin {
public:
    LocalTimeOfBerlin() : m_tz(qgetenv("TZ")), m_hadTz(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    ~LocalTimeOfBerlin()
    {
        if (m_hadTz)
            qputenv("TZ", m_tz);
        else
            qunsetenv("TZ");
        tzset();
        QLocale::setDefault(QLocale::system());
    }

private:
    QByteArray m_tz;
    bool m_hadTz;
};

}  // namespace

// What the library print lays out for each kind of item, on the stores' real items: the
// recipients with their addresses (Bcc included), times with their UTC offset, and the fields of
// appointments, contacts, distribution lists, tasks and notes. Fixture stores are the mail client's
// own; "item-kinds.json" is written by the project's PST writer.
TEST_F(ItemPrintingRealTest, EachKindOfItemPrintsItsFields)
{
    const LocalTimeOfBerlin berlin;
    const QString generated = m_root.Path() + QStringLiteral("/item-kinds.pst");
    ASSERT_TRUE(testing_support::WriteTestPst(QStringLiteral("item-kinds.json"), generated));

    struct Case {
        const char* name = "";
        QString store = {};       // a fixture's name, or the generated store when empty
        QString folder = {};
        QString subject = {};
        QStringList shown = {};   // texts the page shows, each in this order of words
        QStringList absent = {};  // texts it must not show
    };
    const Case kCases[] = {
        {.name = "mail sent by Bcc only (generated)",
         .folder = QStringLiteral("Sent Items"), .subject = QStringLiteral("Bcc only notice"),
         .shown = {QStringLiteral("From: RCS Support <support@example.com>"),
                   QStringLiteral("Sent: Friday, 6 March 2015 17:21 (UTC+01:00)"),
                   QStringLiteral("Bcc: Mauro Sorrento <mauro.sorrento@example.org>; srs@example.net; "
                                  "rsales <rsales@example.com>"),
                   QStringLiteral("The notice went out by Bcc only.")},
         .absent = {QStringLiteral("/O=EXAMPLE"), QStringLiteral("Cc:")}},
        {.name = "recipients with names and addresses",
         .folder = QStringLiteral("Sent Items"), .subject = QStringLiteral("Names and addresses"),
         .shown = {QStringLiteral("From: Ann Example <ann@example.com>"),
                   QStringLiteral("Sent: Sunday, 1 June 2025 09:59 (UTC+02:00)"),
                   QStringLiteral("To: Bob Example <bob@example.com>; Hollister, Joshua A. <joshua.hollister@example.gov>"),
                   QStringLiteral("Cc: Tomáš Hlavsa <tomas.hlavsa@example.cz>; carol@example.net; Old Exchange")},
         .absent = {QStringLiteral("Bcc:"), QStringLiteral("/O=EXAMPLE")}},
        // NOTE: the writer keeps these two items' text as 8-bit text in code page 1251 where it
        // knows the "codepage" and "string8" keys, and as Unicode where it does not.
        {.name = "recipients in an 8-bit code page",
         .folder = QStringLiteral("Sent Items"), .subject = QStringLiteral("Письмо в коде 1251"),
         .shown = {QStringLiteral("From: Ольга Петрова <olga@example.ru>"),
                   QStringLiteral("To: Иван Иванов <ivan@example.ru>")}},
        {.name = "distribution list in an 8-bit code page",
         .folder = QStringLiteral("Contacts"), .subject = QStringLiteral("Отдел продаж"),
         .shown = {QStringLiteral("Name: Отдел продаж Members: Иван Иванов <ivan@example.ru>")}},
        {.name = "Bcc-only mail of a real store",
         .store = QStringLiteral("pst/support.pst"), .folder = QStringLiteral("Sent Messages"),
         .subject = QStringLiteral("Desktop exploits suspension notice"),
         .shown = {QStringLiteral("From: RCS Support <support@hackingteam.com>"),
                   QStringLiteral("Sent: Friday, 6 March 2015 17:21 (UTC+01:00)"),
                   QStringLiteral("Bcc: Mauro Sorrento <mauro.sorrento@gmail.com>; srs@sutor.it;"),
                   QStringLiteral("John Solano <jmsolano2k@yahoo.com>"),
                   QStringLiteral("rsales <rsales@hackingteam.com>")},
         .absent = {QStringLiteral("/O=HACKINGTEAM")}},
        {.name = "appointment (generated)",
         .folder = QStringLiteral("Calendar"), .subject = QStringLiteral("Budget review"),
         .shown = {QStringLiteral("Subject: Budget review Location: Room 4.12 "
                                  "Start: Tuesday, 3 June 2025 10:00 (UTC+02:00) "
                                  "End: Tuesday, 3 June 2025 11:30 (UTC+02:00) "
                                  "Recurrence: every Tuesday from 10:00 to 11:30 "
                                  "Organizer: Ann Example <ann@example.com> "
                                  "Required Attendees: Bob Example <bob@example.com> "
                                  "Optional Attendees: Carol Tester <carol.tester@example.net>"),
                   QStringLiteral("Bring the figures for May.")},
         .absent = {QStringLiteral("From:"), QStringLiteral("Sent:")}},
        {.name = "recurring appointment of a real store",
         .store = QStringLiteral("pst/dist-list.pst"), .folder = QStringLiteral("Calendar"),
         .subject = QStringLiteral("Test appointment"),
         .shown = {QStringLiteral("Start: Tuesday, 2 August 2016 17:00 (UTC+02:00) "
                                  "End: Tuesday, 2 August 2016 17:30 (UTC+02:00) "
                                  "Recurrence: every Tuesday from 8:00 AM to 8:30 AM")}},
        {.name = "contact (generated)",
         .folder = QStringLiteral("Contacts"), .subject = QStringLiteral("Jürgen Groß"),
         .shown = {QStringLiteral("Full Name: Jürgen Groß Company: Beispiel GmbH Job Title: Head of Purchasing "
                                  "E-mail: juergen.gross@beispiel.de E-mail 2: jg@home.example "
                                  "Business Phone: +49 221 555 0100 Business Fax: +49 221 555 0101 "
                                  "Mobile Phone: +49 170 555 0199 "
                                  "Business Address: Domkloster 4 50667 Köln Germany"),
                   QStringLiteral("Met at the trade fair.")}},
        {.name = "contact of a real store",
         .store = QStringLiteral("pst/dist-list.pst"), .folder = QStringLiteral("Contacts"),
         .subject = QStringLiteral("contact name 1"),
         .shown = {QStringLiteral("Full Name: contact name 1 E-mail: contact name 1 <contact1@rjohnson.id.au>")}},
        {.name = "Japanese contact of a real store",
         .store = QStringLiteral("pst/contacts.pst"),
         .folder = QStringLiteral("連絡先 (Contact dedicated)"),
         .subject = QStringLiteral("コム ドット イグザンプル 殿"),
         .shown = {QStringLiteral("Company: My work company Job Title: My position E-mail: test@example.com"),
                   QStringLiteral("Business Phone: 06-0001-0002 Business Fax: 06-0001-0003 "
                                  "Home Phone: 06-0001-0001 Mobile Phone: 080-0001-0001"),
                   QStringLiteral("Business Address: 544-0001")}},
        {.name = "distribution list (generated)",
         .folder = QStringLiteral("Contacts"), .subject = QStringLiteral("Project team"),
         .shown = {QStringLiteral("Name: Project team Members: Bob Example <bob@example.com> "
                                  "山田 太郎 <taro.yamada@example.jp> noreply@example.org")}},
        {.name = "distribution list of a real store",
         .store = QStringLiteral("pst/dist-list.pst"), .folder = QStringLiteral("Contacts"),
         .subject = QStringLiteral("test dist list"),
         .shown = {QStringLiteral("Name: test dist list Members: contact name 1 <contact1@rjohnson.id.au> "
                                  "dist name 1 <dist1@rjohnson.id.au> dist name 2 <dist2@rjohnson.id.au>")}},
        {.name = "task (generated)",
         .folder = QStringLiteral("Tasks"), .subject = QStringLiteral("File the tax return"),
         .shown = {QStringLiteral("Subject: File the tax return Start Date: Monday, 2 June 2025 "
                                  "Due Date: Monday, 30 June 2025 Status: In Progress % Complete: 25%"),
                   QStringLiteral("Receipts are in the blue folder.")}},
        {.name = "note (generated)",
         .folder = QStringLiteral("Notes"), .subject = QStringLiteral("Door code"),
         .shown = {QStringLiteral("Modified: Wednesday, 2 April 2025 10:00 (UTC+02:00)"),
                   QStringLiteral("Door code 4711, second entrance.")},
         .absent = {QStringLiteral("From:"), QStringLiteral("To:"), QStringLiteral("Subject:")}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto store = platform::mailapi::PffStore::Open(
            c.store.isEmpty() ? generated : testing_support::TestDataPath(c.store));
        m_handler.m_Store = COleDispatchDriver(std::make_shared<platform::mailapi::StoreObject>(store));
        const auto item = FindItem(*store, c.folder, c.subject);
        if (item == nullptr) {
            ADD_FAILURE() << "no such item";
            continue;
        }
        const QString pdf = Print(item->Field(ItemField::EntryId).ToText(), PaperA4);
        EXPECT_TRUE(testing_support::RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf})
                        .contains(QLatin1String("No syntax or stream encoding errors")));
        const QString text = ReadPdfFacts(pdf, true).text;  // the header's rows as lines
        for (const QString& shown : c.shown)
            EXPECT_TRUE(text.contains(Collapsed(shown))) << shown.toStdString() << "\n in: " << text.toStdString();
        for (const QString& absent : c.absent)
            EXPECT_FALSE(text.contains(absent)) << absent.toStdString() << "\n in: " << text.toStdString();
        m_handler.m_Store = COleDispatchDriver();
        store->Close();
    }
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ItemPrintingRealTest, BodiesThroughTheRichTextRoute)
{
    struct Case {
        const char* name;
        QString fields;      // JSON members of the item
        QString bodyLine;    // what the page must show of the body
        int paper;
        const char* pageSize;
    };
    const Case kCases[] = {
        {.name = "RTF only",
         .fields = QStringLiteral(R"("rtf": "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 Rich {\\b body} caf\\'e9\\par second line\\par}")"),
         .bodyLine = QStringLiteral("Rich body café"),
         .paper = PaperA4,
         .pageSize = "(A4)"},
        {.name = "plain only",
         .fields = QStringLiteral(R"("body": "Plain body line\r\nand one more")"),
         .bodyLine = QStringLiteral("Plain body line and one more"),
         .paper = PaperLetter,
         .pageSize = "(letter)"},
        {.name = "encapsulated HTML in RTF",
         .fields = QStringLiteral(R"("rtf": "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\*\\htmltag19 <html>}{\\*\\htmltag34 <body>}{\\*\\htmltag64 <p>}\\htmlrtf {\\htmlrtf0 Hello from HTML\\htmlrtf \\par}\\htmlrtf0 {\\*\\htmltag72 </p>}{\\*\\htmltag58 </body>}{\\*\\htmltag27 </html>}}")"),
         .bodyLine = QStringLiteral("Hello from HTML"),
         .paper = PaperA4,
         .pageSize = "(A4)"},
    };
    QStringList messages;
    for (const Case& c : kCases)
        messages << QStringLiteral(R"({"subject": "Route %1", "sender_name": "Ann Example",
            "to": [{"name": "Bob Example"}], "sent": "2026-03-12T14:05:06Z", %2})")
                        .arg(QLatin1String(c.name), c.fields);
    platform::mailapi::MemoryStore::Register(QStringLiteral("rich-route"),
        (QStringLiteral(R"({"store_name": "Route", "folders": [{"name": "Inbox", "messages": [)")
         + messages.join(QLatin1Char(',')) + QStringLiteral("]}]}")).toUtf8());
    auto store = platform::mailapi::MemoryStore::Open(QStringLiteral("rich-route"));
    m_handler.m_Store = COleDispatchDriver(std::make_shared<platform::mailapi::StoreObject>(store));
    m_handler.m_strOutlookVersion = QStringLiteral("14.0.7015.1000");
    auto inbox = store->RootFolder()->Folder(0);
    ASSERT_EQ(inbox->MessageCount(), static_cast<int>(std::size(kCases)));
    for (int i = 0; i < inbox->MessageCount(); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        const PdfFacts pdf = ReadPdfFacts(Print(inbox->Message(i)->Field(ItemField::EntryId).ToText(), c.paper), true);
        EXPECT_TRUE(pdf.pageSize.endsWith(QLatin1String(c.pageSize))) << pdf.pageSize.toStdString();
        const QString header = QStringLiteral("From: Ann Example Sent: ");
        EXPECT_TRUE(pdf.text.startsWith(header)) << pdf.text.toStdString();
        EXPECT_TRUE(pdf.text.contains(QStringLiteral("To: Bob Example Cc: Subject: Route %1").arg(QLatin1String(c.name))));
        EXPECT_TRUE(pdf.text.contains(Collapsed(c.bodyLine))) << pdf.text.toStdString();
        for (const char* word : {"rtf1", "htmltag", "htmlrtf", "fonttbl", "<p>"})
            EXPECT_FALSE(pdf.text.contains(QLatin1String(word))) << word;
        EXPECT_FALSE(QFile::exists(platform::WorkingFolder() + QStringLiteral("/abc.rtf")));
        EXPECT_FALSE(QFile::exists(platform::WorkingFolder() + QStringLiteral("/abc.txt")));
    }
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
    platform::mailapi::MemoryStore::Unregister(QStringLiteral("rich-route"));
}
