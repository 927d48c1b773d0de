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

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

using platform::mailapi::ItemField;

using testing_support::BodyLine;
using testing_support::Collapsed;
using testing_support::PdfFacts;
using testing_support::ReadPdfFacts;

namespace {

// Fixture with no members of its own: the printer set-up, the handler `m_handler`, `m_messages`
// and `Print` all come from `RealPrintingTest`.
class ItemPrintingRealTest : public mailstore_test::RealPrintingTest {};

}  // namespace

TEST_F(ItemPrintingRealTest, EveryMailItemOfSupportPst)
{
    // The PST test data becomes the handler's store object, so the EntryIDs passed to `Print` are
    // looked up in it.
    auto store = platform::mailapi::PffStore::Open(testing_support::TestDataPath(QStringLiteral("pst/support.pst")));
    m_handler.m_Store = COleDispatchDriver(std::make_shared<platform::mailapi::StoreObject>(store));
    std::vector<std::shared_ptr<platform::mailapi::MessageSource>> items;
    // A `std::function` rather than `auto` so the lambda can call itself for subfolders. The walk
    // is depth-first and takes a folder's messages before its subfolders.
    const std::function<void(platform::mailapi::FolderSource&)> collect = [&](platform::mailapi::FolderSource& folder) {
        for (int i = 0; i < folder.MessageCount(); ++i) {
            auto message = folder.Message(i);
            // A case-sensitive prefix test, so note subclasses such as "IPM.Note.SMIME" are
            // printed as well as plain "IPM.Note".
            if (message->Field(ItemField::MessageClass).ToText().startsWith(QLatin1String("IPM.Note")))
                items.push_back(message);
        }
        for (int i = 0; i < folder.FolderCount(); ++i)
            collect(*folder.Folder(i));
    };
    collect(*store->RootFolder());
    // At least ten notes are needed so both papers are printed several times each.
    ASSERT_GE(items.size(), 10u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const mailformat::MailContent content = items[i]->Content();
        // Odd indexes go on Letter and even ones on A4: items 0, 2 and 4 on A4, items 1, 3 and 5
        // on Letter.
        const bool letter = i % 2 == 1;  // both papers, alternately
        SCOPED_TRACE(content.subject.toStdString() + (letter ? " on Letter" : " on A4"));
        // `Print` prints the item by its EntryID on the chosen paper and gives back the output
        // file that `ReadPdfFacts` reads.
        const PdfFacts pdf = ReadPdfFacts(Print(items[i]->Field(ItemField::EntryId).ToText(), letter ? PaperLetter : PaperA4));
        // The page size text ends with the paper's name in parentheses, "(letter)" or "(A4)".
        EXPECT_TRUE(pdf.pageSize.endsWith(letter ? QLatin1String("(letter)") : QLatin1String("(A4)")))
            << pdf.pageSize.toStdString();
        // The subject, the sender name and one body line must each appear in the page text. Each
        // expected string goes through `Collapsed` before the search.
        EXPECT_TRUE(pdf.text.contains(Collapsed(content.subject))) << pdf.text.toStdString();
        EXPECT_TRUE(pdf.text.contains(Collapsed(content.senderName))) << content.senderName.toStdString();
        EXPECT_TRUE(pdf.text.contains(Collapsed(BodyLine(content)))) << BodyLine(content).toStdString();
    }
    // The handler must not have shown any message during the whole run.
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ItemPrintingRealTest, BodiesThroughTheRichTextRoute)
{
    // One case per message of the in-memory store, with the paper it prints on and the page size
    // that paper must give.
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
    // Each case becomes one message object: its name goes into the subject and its `fields` are
    // spliced in as raw JSON after the common members, so `fields` must be valid JSON members.
    QStringList messages;
    for (const Case& c : kCases)
        messages << QStringLiteral(R"({"subject": "Route %1", "sender_name": "Ann Example",
            "to": [{"name": "Bob Example"}], "sent": "2026-03-12T14:05:06Z", %2})")
                        .arg(QLatin1String(c.name), c.fields);
    // Registered under "rich-route" so that `MemoryStore::Open` finds it by name. It is
    // unregistered at the end of the test.
    platform::mailapi::MemoryStore::Register(QStringLiteral("rich-route"),
        (QStringLiteral(R"({"store_name": "Route", "folders": [{"name": "Inbox", "messages": [)")
         + messages.join(QLatin1Char(',')) + QStringLiteral("]}]}")).toUtf8());
    auto store = platform::mailapi::MemoryStore::Open(QStringLiteral("rich-route"));
    m_handler.m_Store = COleDispatchDriver(std::make_shared<platform::mailapi::StoreObject>(store));
    // With this client version the handler prints items through the rich-text route, not through
    // the mail library.
    m_handler.m_strOutlookVersion = QStringLiteral("14.0.7015.1000");
    auto inbox = store->RootFolder()->Folder(0);
    // The folder must hold the messages in case order, so that message i is paired with
    // `kCases[i]`.
    ASSERT_EQ(inbox->MessageCount(), static_cast<int>(std::size(kCases)));
    for (int i = 0; i < inbox->MessageCount(); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        const PdfFacts pdf = ReadPdfFacts(Print(inbox->Message(i)->Field(ItemField::EntryId).ToText(), c.paper), true);
        EXPECT_TRUE(pdf.pageSize.endsWith(QLatin1String(c.pageSize))) << pdf.pageSize.toStdString();
        // The rich-text route puts the header block at the top of the page, so the text must start
        // with the From and Sent labels.
        const QString header = QStringLiteral("From: Ann Example Sent: ");
        EXPECT_TRUE(pdf.text.startsWith(header)) << pdf.text.toStdString();
        EXPECT_TRUE(pdf.text.contains(QStringLiteral("To: Bob Example Cc: Subject: Route %1").arg(QLatin1String(c.name))));
        EXPECT_TRUE(pdf.text.contains(Collapsed(c.bodyLine))) << pdf.text.toStdString();
        // No RTF control words and no HTML tags of the encapsulated body may reach the page.
        for (const char* word : {"rtf1", "htmltag", "htmlrtf", "fonttbl", "<p>"})
            EXPECT_FALSE(pdf.text.contains(QLatin1String(word))) << word;
        // The body files the rich-text route writes into the working folder must be gone after
        // each print.
        EXPECT_FALSE(QFile::exists(platform::WorkingFolder() + QStringLiteral("/abc.rtf")));
        EXPECT_FALSE(QFile::exists(platform::WorkingFolder() + QStringLiteral("/abc.txt")));
    }
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
    platform::mailapi::MemoryStore::Unregister(QStringLiteral("rich-route"));
}
