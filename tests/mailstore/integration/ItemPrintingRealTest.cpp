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
#include "MailstoreTestSupport.h"
#include "RealPrinting.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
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
using testing_support::PlacedWords;
using testing_support::ReadPlacedWords;
using testing_support::ReadPdfFacts;

namespace {

// An empty subclass that gives these tests their own fixture name. Each test uses the base's
// handler, print helper and recorded messages.
class ItemPrintingRealTest : public mailstore_test::RealPrintingTest {};

}  // namespace

TEST_F(ItemPrintingRealTest, EveryMailItemOfSupportPst)
{
    // The store's items are printed through the handler, which reaches them only through the
    // dispatch wrapper set on the next line.
    auto store = platform::mailapi::PffStore::Open(testing_support::TestDataPath(QStringLiteral("pst/support.pst")));
    m_handler.SetStore(COleDispatchDriver(std::make_shared<platform::mailapi::StoreObject>(nullptr, store)));
    std::vector<std::shared_ptr<platform::mailapi::MessageSource>> items;
    // Depth first: takes the folder's own messages, then each subfolder's in turn. The class
    // prefix test keeps every "IPM.Note" class as well as any longer class that starts with it.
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
    // The loop checks only what it finds, so this floor keeps an empty walk from passing.
    ASSERT_GE(items.size(), 10u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const mailformat::MailContent content = items[i]->Content();
        // Even indices print on A4 and odd ones on Letter: item 0 on A4, item 1 on Letter, item 2
        // on A4.
        const bool letter = i % 2 == 1;  // both papers, alternately
        SCOPED_TRACE(content.subject.toStdString() + (letter ? " on Letter" : " on A4"));
        // Print returns the path of the PDF it produced. ReadPdfFacts takes from that file the
        // page size text and the text layer checked below.
        const PdfFacts pdf = ReadPdfFacts(
            Print(items[i]->Field(ItemField::EntryId).ToText(), letter ? PaperLetter : PaperA4));
        // The page size text ends in the paper's name in brackets, as "(A4)" or "(letter)".
        EXPECT_TRUE(pdf.pageSize.endsWith(letter ? QLatin1String("(letter)") : QLatin1String("(A4)")))
            << pdf.pageSize.toStdString();
        EXPECT_TRUE(pdf.text.contains(Collapsed(content.subject))) << pdf.text.toStdString();
        EXPECT_TRUE(pdf.text.contains(Collapsed(content.senderName))) << content.senderName.toStdString();
        EXPECT_TRUE(pdf.text.contains(Collapsed(BodyLine(content)))) << BodyLine(content).toStdString();
    }
    // No user message may have been recorded over the whole run of items.
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
}

namespace {

// The item of that subject in the folder of that path below the store's top folder.
std::shared_ptr<platform::mailapi::MessageSource> FindItem(platform::mailapi::StoreSource& store,
                                                           const QString& folderPath, const QString& subject)
{
    // Each name in the path, split on '/', must match a child folder's name exactly. The first
    // match is taken. An empty path looks for a child with an empty name.
    std::shared_ptr<platform::mailapi::FolderSource> folder = store.RootFolder();
    for (const QString& name : folderPath.split(QLatin1Char('/'))) {
        std::shared_ptr<platform::mailapi::FolderSource> child;
        for (int i = 0; i < folder->FolderCount() && child == nullptr; ++i) {
            if (folder->Folder(i)->Name() == name)
                child = folder->Folder(i);
        }
        // A missing folder at any level gives nullptr, just as a missing subject does below.
        if (child == nullptr)
            return nullptr;
        folder = child;
    }
    // Returns the first message whose subject equals the given one exactly.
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
    // The English (United Kingdom) locale gives the day-first, 24-hour forms the cases expect, as
    // "Friday, 6 March 2015 17:21". The destructor puts the system locale back.
    LocalTimeOfBerlin() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    ~LocalTimeOfBerlin() { QLocale::setDefault(QLocale::system()); }

private:
    // Berlin's offset follows the date: the March 2015 item shows UTC+01:00 and the June 2025
    // items show UTC+02:00.
    testing_support::ScopedTimeZone m_zone{"Europe/Berlin"};
};

}  // namespace

// What the library print lays out for each kind of item, on the stores' real items: the
// recipients with their addresses (Bcc included), times with their UTC offset, and the fields of
// appointments, contacts, distribution lists, tasks and notes. Fixture stores are the mail client's
// own; "item-kinds.json" is written by the project's PST writer.
TEST_F(ItemPrintingRealTest, EachKindOfItemPrintsItsFields)
{
    // Lives to the end of the test, so every case below is printed in this zone and locale.
    const LocalTimeOfBerlin berlin;
    // The generated store is written into the test's root folder. Cases that name no store read
    // from it.
    const QString generated = m_root.Path() + QStringLiteral("/item-kinds.pst");
    ASSERT_TRUE(testing_support::WriteTestPst(QStringLiteral("item-kinds.json"), generated));

    // Designated initializers leave unset members at these defaults. A case without absent texts
    // therefore checks no absence.
    struct Case {
        const char* name = "";
        QString store = {};  // a fixture's name, or the generated store when empty
        QString folder = {};
        QString subject = {};
        QStringList shown = {};   // texts the page shows, each in this order of words
        QStringList absent = {};  // texts it must not show
    };
    const Case kCases[] = {
        {.name = "mail sent by Bcc only (generated)",
         .folder = QStringLiteral("Sent Items"),
         .subject = QStringLiteral("Bcc only notice"),
         .shown = {QStringLiteral("From: RCS Support <support@example.com>"),
                   QStringLiteral("Sent: Friday, 6 March 2015 17:21 (UTC+01:00)"),
                   QStringLiteral("Bcc: Mauro Sorrento <mauro.sorrento@example.org>; srs@example.net; "
                                  "rsales <rsales@example.com>"),
                   QStringLiteral("The notice went out by Bcc only.")},
         .absent = {QStringLiteral("/O=EXAMPLE"), QStringLiteral("Cc:")}},
        {.name = "recipients with names and addresses",
         .folder = QStringLiteral("Sent Items"),
         .subject = QStringLiteral("Names and addresses"),
         .shown = {QStringLiteral("From: Ann Example <ann@example.com>"),
                   QStringLiteral("Sent: Sunday, 1 June 2025 09:59 (UTC+02:00)"),
                   QStringLiteral(
                       "To: Bob Example <bob@example.com>; Hollister, Joshua A. <joshua.hollister@example.gov>"),
                   QStringLiteral("Cc: Tomáš Hlavsa <tomas.hlavsa@example.cz>; carol@example.net; Old Exchange")},
         .absent = {QStringLiteral("Bcc:"), QStringLiteral("/O=EXAMPLE")}},
        // NOTE: the writer keeps these two items' text as 8-bit text in code page 1251 where it
        // knows the "codepage" and "string8" keys, and as Unicode where it does not.
        {.name = "recipients in an 8-bit code page",
         .folder = QStringLiteral("Sent Items"),
         .subject = QStringLiteral("Письмо в коде 1251"),
         .shown = {QStringLiteral("From: Ольга Петрова <olga@example.ru>"),
                   QStringLiteral("To: Иван Иванов <ivan@example.ru>")}},
        {.name = "distribution list in an 8-bit code page",
         .folder = QStringLiteral("Contacts"),
         .subject = QStringLiteral("Отдел продаж"),
         .shown = {QStringLiteral("Name: Отдел продаж Members: Иван Иванов <ivan@example.ru>")}},
        {.name = "Bcc-only mail of a real store",
         .store = QStringLiteral("pst/support.pst"),
         .folder = QStringLiteral("Sent Messages"),
         .subject = QStringLiteral("Desktop exploits suspension notice"),
         .shown = {QStringLiteral("From: RCS Support <support@hackingteam.com>"),
                   QStringLiteral("Sent: Friday, 6 March 2015 17:21 (UTC+01:00)"),
                   QStringLiteral("Bcc: Mauro Sorrento <mauro.sorrento@gmail.com>; srs@sutor.it;"),
                   QStringLiteral("John Solano <jmsolano2k@yahoo.com>"),
                   QStringLiteral("rsales <rsales@hackingteam.com>")},
         .absent = {QStringLiteral("/O=HACKINGTEAM")}},
        {.name = "appointment (generated)",
         .folder = QStringLiteral("Calendar"),
         .subject = QStringLiteral("Budget review"),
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
         .store = QStringLiteral("pst/dist-list.pst"),
         .folder = QStringLiteral("Calendar"),
         .subject = QStringLiteral("Test appointment"),
         .shown = {QStringLiteral("Start: Tuesday, 2 August 2016 17:00 (UTC+02:00) "
                                  "End: Tuesday, 2 August 2016 17:30 (UTC+02:00) "
                                  "Recurrence: every Tuesday from 8:00 AM to 8:30 AM")}},
        {.name = "contact (generated)",
         .folder = QStringLiteral("Contacts"),
         .subject = QStringLiteral("Jürgen Groß"),
         .shown = {QStringLiteral("Full Name: Jürgen Groß Company: Beispiel GmbH Job Title: Head of Purchasing "
                                  "E-mail: juergen.gross@beispiel.de E-mail 2: jg@home.example "
                                  "Business Phone: +49 221 555 0100 Business Fax: +49 221 555 0101 "
                                  "Mobile Phone: +49 170 555 0199 "
                                  "Business Address: Domkloster 4 50667 Köln Germany"),
                   QStringLiteral("Met at the trade fair.")}},
        {.name = "contact of a real store",
         .store = QStringLiteral("pst/dist-list.pst"),
         .folder = QStringLiteral("Contacts"),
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
         .folder = QStringLiteral("Contacts"),
         .subject = QStringLiteral("Project team"),
         .shown = {QStringLiteral("Name: Project team Members: Bob Example <bob@example.com> "
                                  "山田 太郎 <taro.yamada@example.jp> noreply@example.org")}},
        {.name = "distribution list of a real store",
         .store = QStringLiteral("pst/dist-list.pst"),
         .folder = QStringLiteral("Contacts"),
         .subject = QStringLiteral("test dist list"),
         .shown = {QStringLiteral("Name: test dist list Members: contact name 1 <contact1@rjohnson.id.au> "
                                  "dist name 1 <dist1@rjohnson.id.au> dist name 2 <dist2@rjohnson.id.au>")}},
        {.name = "task (generated)",
         .folder = QStringLiteral("Tasks"),
         .subject = QStringLiteral("File the tax return"),
         .shown = {QStringLiteral("Subject: File the tax return Start Date: Monday, 2 June 2025 "
                                  "Due Date: Monday, 30 June 2025 Status: In Progress % Complete: 25%"),
                   QStringLiteral("Receipts are in the blue folder.")}},
        {.name = "note (generated)",
         .folder = QStringLiteral("Notes"),
         .subject = QStringLiteral("Door code"),
         .shown = {QStringLiteral("Modified: Wednesday, 2 April 2025 10:00 (UTC+02:00)"),
                   QStringLiteral("Door code 4711, second entrance.")},
         .absent = {QStringLiteral("From:"), QStringLiteral("To:"), QStringLiteral("Subject:")}},
    };
    // Each case opens its store, prints one item on A4 and checks the header rows. It then
    // detaches and closes the store before the next case.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto store = platform::mailapi::PffStore::Open(c.store.isEmpty() ? generated
                                                                         : testing_support::TestDataPath(c.store));
        m_handler.SetStore(COleDispatchDriver(std::make_shared<platform::mailapi::StoreObject>(nullptr, store)));
        const auto item = FindItem(*store, c.folder, c.subject);
        // A missing item is a non-fatal failure and only skips its own case, so the other kinds
        // are still checked.
        if (item == nullptr) {
            ADD_FAILURE() << "no such item";
            continue;
        }
        const QString pdf = Print(item->Field(ItemField::EntryId).ToText(), PaperA4);
        // qpdf's check must report no syntax or stream errors in the file.
        EXPECT_TRUE(testing_support::RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf})
                        .contains(QLatin1String("No syntax or stream encoding errors")));
        const QString text = ReadPdfFacts(pdf, true).text;  // the header's rows as lines
        // Texts that must be shown are compared in collapsed form, since the header's rows come
        // out as lines.
        for (const QString& shown : c.shown)
            EXPECT_TRUE(text.contains(Collapsed(shown))) << shown.toStdString() << "\n in: " << text.toStdString();
        // Texts that must be absent are matched as given. For example, no raw address form such as
        // "/O=EXAMPLE" may reach the page.
        for (const QString& absent : c.absent)
            EXPECT_FALSE(text.contains(absent)) << absent.toStdString() << "\n in: " << text.toStdString();
        // Takes the store away from the handler before closing it, so the handler holds nothing of
        // a closed store when the next case sets its own.
        m_handler.SetStore(COleDispatchDriver());
        store->Close();
    }
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ItemPrintingRealTest, BodiesThroughTheRichTextRoute)
{
    // Each case is one item whose body is given only as RTF, only as plain text, or as HTML
    // wrapped in RTF. Each is printed on the paper named here.
    struct Case {
        const char* name;
        QString fields;    // JSON members of the item
        QString bodyLine;  // what the page must show of the body
        int paper;
        const char* pageSize;
    };
    const Case kCases[] = {
        {.name = "RTF only",
         .fields = QStringLiteral(
             R"("rtf": "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 Rich {\\b body} caf\\'e9\\par second line\\par}")"),
         .bodyLine = QStringLiteral("Rich body café"),
         .paper = PaperA4,
         .pageSize = "(A4)"},
        {.name = "plain only",
         .fields = QStringLiteral(R"("body": "Plain body line\r\nand one more")"),
         .bodyLine = QStringLiteral("Plain body line and one more"),
         .paper = PaperLetter,
         .pageSize = "(letter)"},
        {.name = "encapsulated HTML in RTF",
         .fields = QStringLiteral(
             R"("rtf": "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\*\\htmltag19 <html>}{\\*\\htmltag34 <body>}{\\*\\htmltag64 <p>}\\htmlrtf {\\htmlrtf0 Hello from HTML\\htmlrtf \\par}\\htmlrtf0 {\\*\\htmltag72 </p>}{\\*\\htmltag58 </body>}{\\*\\htmltag27 </html>}}")"),
         .bodyLine = QStringLiteral("Hello from HTML"),
         .paper = PaperA4,
         .pageSize = "(A4)"},
    };
    // Builds one JSON message per case, in case order. The subject is "Route <name>" and the
    // case's body members are spliced in unchanged.
    QStringList messages;
    for (const Case& c : kCases)
        messages << QStringLiteral(R"({"subject": "Route %1", "sender_name": "Ann Example",
            "to": [{"name": "Bob Example"}], "sent": "2026-03-12T14:05:06Z", %2})")
                        .arg(QLatin1String(c.name), c.fields);
    // The store is kept in memory under this name until it is unregistered at the end of the test.
    platform::mailapi::MemoryStore::Register(
        QStringLiteral("rich-route"),
        (QStringLiteral(R"({"store_name": "Route", "folders": [{"name": "Inbox", "messages": [)")
         + messages.join(QLatin1Char(',')) + QStringLiteral("]}]}"))
            .toUtf8());
    auto store = platform::mailapi::MemoryStore::Open(QStringLiteral("rich-route"));
    m_handler.SetStore(COleDispatchDriver(std::make_shared<platform::mailapi::StoreObject>(nullptr, store)));
    // Client version 14.0 sends printing through the rich-text route.
    mailstore_test::ReadClientVersion(m_handler, QStringLiteral("14.0.7015.1000"));
    auto inbox = store->RootFolder()->Folder(0);
    // The loop pairs message i with case i, so the Inbox must hold exactly one message per case.
    ASSERT_EQ(inbox->MessageCount(), static_cast<int>(std::size(kCases)));
    for (int i = 0; i < inbox->MessageCount(); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        const PdfFacts pdf = ReadPdfFacts(Print(inbox->Message(i)->Field(ItemField::EntryId).ToText(), c.paper), true);
        EXPECT_TRUE(pdf.pageSize.endsWith(QLatin1String(c.pageSize))) << pdf.pageSize.toStdString();
        const QString header = QStringLiteral("From: Ann Example Sent: ");
        EXPECT_TRUE(pdf.text.startsWith(header)) << pdf.text.toStdString();
        // An item with no Cc still shows an empty "Cc:" row between To and Subject.
        EXPECT_TRUE(
            pdf.text.contains(QStringLiteral("To: Bob Example Cc: Subject: Route %1").arg(QLatin1String(c.name))));
        EXPECT_TRUE(pdf.text.contains(Collapsed(c.bodyLine))) << pdf.text.toStdString();
        // No RTF control word, HTML tag or RTF-wrapped tag may leak into the printed text.
        for (const char* word : {"rtf1", "htmltag", "htmlrtf", "fonttbl", "<p>"})
            EXPECT_FALSE(pdf.text.contains(QLatin1String(word))) << word;
        // The route must leave no abc.rtf or abc.txt in the working folder.
        EXPECT_FALSE(QFile::exists(platform::WorkingFolder() + QStringLiteral("/abc.rtf")));
        EXPECT_FALSE(QFile::exists(platform::WorkingFolder() + QStringLiteral("/abc.txt")));
    }
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
    // Removes the registered store so that the name is free again.
    platform::mailapi::MemoryStore::Unregister(QStringLiteral("rich-route"));
}

namespace {

QString InfoTitle(const QString& pdf)
{
    // Reads the Title entry of the PDF's document information.
    return testing_support::PdfInfoField(pdf, QStringLiteral("Title"));
}

// Words "<prefix>1" to "<prefix><count>", joined by spaces.
QString NumberedWords(const QString& prefix, int first, int count)
{
    QStringList words;
    // Counts from first rather than from 1. For example, NumberedWords("pb", 46, 45) gives "pb46"
    // to "pb90".
    for (int i = first; i < first + count; ++i)
        words << prefix + QString::number(i);
    return words.join(QLatin1Char(' '));
}

QString JsonString(const QString& text)
{
    // Encodes the text as a one-element JSON array and cuts off the brackets, which leaves a
    // quoted, escaped JSON string. For example, the text a"b becomes "a\"b".
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

}  // namespace

// What an archive search needs of each printed item, through both print roads: a sound file,
// the subject as its title, the item's own characters in the text layer (emoji, ideographs that
// share a glyph with a radical), every word inside the page and drawn once (#16).
TEST_F(ItemPrintingRealTest, TextLayerTitleAndPagesOfAWrittenStore)
{
    // 120 paragraphs of 45 words give 5,400 distinct words, "pb1" to "pb5400". Paragraph i starts
    // at word 1 + 45 × i, so paragraph 1 runs from "pb46" to "pb90".
    constexpr int kParagraphs = 120;
    constexpr int kWordsPerParagraph = 45;
    QStringList paragraphs;
    for (int i = 0; i < kParagraphs; ++i)
        paragraphs << NumberedWords(QStringLiteral("pb"), 1 + i * kWordsPerParagraph, kWordsPerParagraph);
    // Sixty words in one unbroken preformatted line, far wider than the page, so every one of them
    // must still land inside it.
    const QString preLine = NumberedWords(QStringLiteral("pre"), 1, 60);
    const QString ideographs = QStringLiteral("日 山 田 方 一 立 高 食 人 行 山田太郎 日本 長 見 言");
    struct Case {
        const char* name;
        QString subject;
        QString sender = QStringLiteral("Ann Example");
        QString html = {};        // the library road prints it
        QString plain = {};       // the rich-text road prints it
        QString title = {};       // of the library road's PDF
        QStringList texts = {};   // in the text layer, white space collapsed, nothing folded
        QString wordPrefix = {};  // every word "<prefix>1".."<prefix><words>" once, inside the page
        int words = 0;
        const char* font = "";  // a font the pages must use
    };
    // Each case is written twice, once as HTML for the library road and once as plain text for the
    // rich-text road.
    const Case kCases[] = {
        {.name = "emoji in subject and body",
         .subject = QStringLiteral("Launch 🚀 today 📎"),
         .html = QStringLiteral("<p>Rocket 🚀 clip 📎 smile 😀 end</p>"),
         .plain = QStringLiteral("Rocket 🚀 clip 📎 smile 😀 end"),
         .title = QStringLiteral("Launch today"),
         .texts = {QStringLiteral("Rocket 🚀 clip 📎 smile 😀 end"), QStringLiteral("Launch 🚀 today 📎")},
         .font = "Symbola"},
        {.name = "carriage return in subject",
         .subject = QStringLiteral("件名\r報告 Q3"),
         .html = QStringLiteral("<p>Quarter report</p>"),
         .plain = QStringLiteral("Quarter report"),
         .title = QStringLiteral("件名 報告 Q3"),
         .texts = {QStringLiteral("Quarter report"), QStringLiteral("件名")}},
        {.name = "ideographs sharing a glyph with a radical",
         .subject = QStringLiteral("日本 方針"),
         .sender = QStringLiteral("山田太郎"),
         .html = QStringLiteral("<p>%1</p>").arg(ideographs),
         .plain = ideographs,
         .title = QStringLiteral("日本 方針"),
         .texts = {ideographs, QStringLiteral("山田太郎"), QStringLiteral("日本 方針")}},
        // Joined into one ligature glyph, "fi" came out of the PDF as the one sign "ﬁ".
        {.name = "letters a font joins",
         .subject = QStringLiteral("Final office files"),
         .html = QStringLiteral("<p>The official flight confirmation file is final.</p>"),
         .plain = QStringLiteral("The official flight confirmation file is final."),
         .title = QStringLiteral("Final office files"),
         .texts = {QStringLiteral("The official flight confirmation file is final."),
                   QStringLiteral("Final office files")}},
        {.name = "long preformatted line",
         .subject = QStringLiteral("Log excerpt"),
         .html = QStringLiteral("<pre>%1</pre>").arg(preLine),
         .plain = preLine,
         .title = QStringLiteral("Log excerpt"),
         .wordPrefix = QStringLiteral("pre"),
         .words = 60},
        {.name = "paragraphs over many pages",
         .subject = QStringLiteral("Minutes"),
         .html = QStringLiteral("<p>") + paragraphs.join(QStringLiteral("</p><p>")) + QStringLiteral("</p>"),
         .plain = paragraphs.join(QStringLiteral("\r\n\r\n")),
         .title = QStringLiteral("Minutes"),
         .wordPrefix = QStringLiteral("pb"),
         .words = kParagraphs * kWordsPerParagraph},
    };
    // The road decides both the body member written and the client version read before printing.
    struct Road {
        const char* name;
        QString version;  // of the mail client: "14.0" prints through the rich-text route
        bool html;
    };
    const Road kRoads[] = {
        {.name = "library print", .version = QStringLiteral("16.0.0.0"), .html = true},
        {.name = "rich-text route", .version = QStringLiteral("14.0.7015.1000"), .html = false},
    };

    QStringList messages;
    // Messages are written road by road and case by case within each road. The print loop below
    // walks them in that same order.
    for (const Road& road : kRoads) {
        for (const Case& c : kCases) {
            messages << QStringLiteral(R"({"subject": %1, "sender_name": %2, "to": [{"name": "Bob Example"}],
                "sent": "2026-03-12T14:05:06Z", "%3": %4})")
                            .arg(JsonString(c.subject), JsonString(c.sender),
                                 road.html ? QStringLiteral("html") : QStringLiteral("body"),
                                 JsonString(road.html ? c.html : c.plain));
        }
    }
    // Writes the JSON as a PST file under the test's root; an empty path means the write failed.
    const QString pst = testing_support::WritePstFromJson(
        m_root.Path(), (QStringLiteral(R"({"store_name": "Printed text", "folders": [{"name": "Inbox", "messages": [)")
                        + messages.join(QLatin1Char(',')) + QStringLiteral("]}]}"))
                           .toUtf8());
    ASSERT_FALSE(pst.isEmpty());
    auto store = platform::mailapi::PffStore::Open(pst);
    m_handler.SetStore(COleDispatchDriver(std::make_shared<platform::mailapi::StoreObject>(nullptr, store)));
    std::shared_ptr<platform::mailapi::FolderSource> inbox;
    // Searches depth first at any level and stops at the first folder named Inbox.
    const std::function<void(const std::shared_ptr<platform::mailapi::FolderSource>&)> find =
        [&](const std::shared_ptr<platform::mailapi::FolderSource>& folder) {
            for (int i = 0; i < folder->FolderCount() && !inbox; ++i) {
                auto child = folder->Folder(i);
                if (child->Name() == QLatin1String("Inbox"))
                    inbox = child;
                else
                    find(child);
            }
        };
    find(store->RootFolder());
    ASSERT_TRUE(inbox);
    // Six cases on two roads make 12 messages: 0 to 5 for the library print and 6 to 11 for the
    // rich-text route.
    ASSERT_EQ(inbox->MessageCount(), static_cast<int>(std::size(kCases) * std::size(kRoads)));

    int index = 0;
    for (const Road& road : kRoads) {
        // The version is read before each road's cases, so every message of that road prints
        // through it.
        mailstore_test::ReadClientVersion(m_handler, road.version);
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + " through the " + road.name);
            auto message = inbox->Message(index++);
            // The subject check confirms that the message index still matches its case.
            ASSERT_EQ(message->Content().subject, c.subject);
            const QString pdf = Print(message->Field(ItemField::EntryId).ToText(), PaperA4);
            // RunTool fails the test unless the check exits with 0 (no damage, no warning).
            EXPECT_FALSE(testing_support::RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}).isEmpty());
            // Only the library road sets a title, taken from the subject with its emoji dropped
            // and its white space collapsed. "Launch 🚀 today 📎" gives "Launch today" and "件名\r報告
            // Q3" gives "件名 報告 Q3". The rich-text road's PDFs carry "(Untitled)".
            EXPECT_EQ(InfoTitle(pdf).toStdString(), (road.html ? c.title : QStringLiteral("(Untitled)")).toStdString());
            // simplified collapses white space, so the expected texts can hold single spaces.
            const QString text = testing_support::PdfText(pdf).simplified();
            for (const QString& expected : c.texts)
                EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " in " << text.toStdString();
            // Any character from U+2E80 to U+2FDF in the text layer means an ideograph was
            // extracted as a radical sign rather than as itself.
            QString radicals;  // CJK radicals and Kangxi radicals
            for (const QChar ch : text) {
                if (ch.unicode() >= 0x2E80 && ch.unicode() <= 0x2FDF)
                    radicals += ch;
            }
            EXPECT_TRUE(radicals.isEmpty()) << radicals.toStdString();
            const PlacedWords placed = ReadPlacedWords(pdf);
            // Words that the placement reader finds outside the page are listed, and there must be
            // none.
            EXPECT_TRUE(placed.outside.isEmpty()) << placed.outside.join(QLatin1Char(' ')).toStdString();
            // Cases with no word prefix pass a count of zero.
            const QStringList notOnce = testing_support::NotExactlyOnce(placed.words, c.wordPrefix, c.words);
            EXPECT_TRUE(notOnce.isEmpty()) << notOnce.join(QLatin1Char(' ')).toStdString();
            // Only a case that names a font checks pdffonts' listing. For example, the emoji case
            // must use Symbola.
            if (*c.font != '\0') {
                const QString fonts = testing_support::RunTool(QStringLiteral("pdffonts"), {pdf});
                EXPECT_TRUE(fonts.contains(QLatin1String(c.font))) << fonts.toStdString();
            }
        }
    }
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
}

// #16: a job that the printer reports failed (here the converter cannot load Ghostscript) fails
// the item at once, on both print routes. Before, the rich-text route printed into the same
// failure and the wait for the output went on until the user stopped the run.
TEST_F(ItemPrintingRealTest, FailedJobFailsTheItemAtOnce)
{
    // One plain-body item in an in-memory store is enough, since the job fails before anything is
    // converted.
    platform::mailapi::MemoryStore::Register(
        QStringLiteral("failing-job"),
        QByteArrayLiteral(R"({"store_name": "Jobs", "folders": [{"name": "Inbox", "messages": [
            {"subject": "Never printed", "sender_name": "Ann Example", "body": "A body"}]}]})"));
    auto store = platform::mailapi::MemoryStore::Open(QStringLiteral("failing-job"));
    m_handler.SetStore(COleDispatchDriver(std::make_shared<platform::mailapi::StoreObject>(nullptr, store)));
    const QString entryId = store->RootFolder()->Folder(0)->Message(0)->Field(ItemField::EntryId).ToText();
    // The global settings must name the item before InitParams builds the job from them.
    auto settings = std::make_unique<ConversionSettings>();
    settings->pszCurrentItem = entryId;
    settings->ppszItems = {entryId};
    settings->nItems = 1;
    g_ConversionSettings = std::move(settings);
    ASSERT_EQ(InitParams(nullptr, &m_job), 1);
    // The argument file is written first, then edited in place before any print reads it.
    ASSERT_EQ(WriteArgs(m_job), 1);
    QFile args(GetArgFilePath());
    ASSERT_TRUE(args.open(QIODevice::ReadWrite));
    QByteArray lines = args.readAll();
    // Replaces the first line, up to its '\r', with a Ghostscript library path that does not
    // exist, so the converter cannot load Ghostscript.
    lines.replace(0, lines.indexOf('\r'), "/no/such/libgs.so.10");
    // Truncates the file and rewinds before writing, so no tail of the longer original is left
    // behind.
    ASSERT_TRUE(args.resize(0) && args.seek(0) && args.write(lines) == lines.size());
    args.close();

    // An empty version selects the library print, and 14.0 selects the rich-text route.
    for (const QString& version : {QString(), QStringLiteral("14.0.7015.1000")}) {
        SCOPED_TRACE(version.isEmpty() ? "library print" : "rich-text route");
        mailstore_test::ReadClientVersion(m_handler, version);
        // The count is reset for each route. No pause may be counted, so the failure is reported
        // without any wait.
        m_pauses = 0;
        // PrintItem returns 0 when the item failed.
        EXPECT_EQ(m_handler.PrintItem(entryId, 0, m_job), 0);
        EXPECT_EQ(m_pauses, 0);
        // The failed job must leave no output file.
        EXPECT_FALSE(QFile::exists(m_job.g_strGsOutputFile));
    }
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
    // Removes the registered store so that the name is free again.
    platform::mailapi::MemoryStore::Unregister(QStringLiteral("failing-job"));
}
