// The mail library's item print: the memo of real PST items laid out as PDF on the chosen paper
// (checked with poppler), non-Latin text, and the print call of the item object.
#include "platform/mailapi/ItemPrint.h"

#include "platform/dispatch/COleDispatchDriver.h"
#include "platform/dispatch/COleDispatchException.h"
#include "platform/mailapi/MailLibrary.h"
#include "platform/mailapi/MemoryStore.h"
#include "platform/mailapi/PffStore.h"
#include "platform/mailapi/StoreObject.h"
#include "platform/mailformat/MailContent.h"
#include "platform/spooler/Spooler.h"
#include "common/MailBodyLine.h"
#include "common/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using platform::mailapi::ItemField;
using platform::mailapi::MessageSource;

using testing_support::BodyLine;
using testing_support::Collapsed;
using testing_support::PdfFacts;
using testing_support::ReadPdfFacts;

namespace {

// The facts of a PDF held in memory.
PdfFacts Inspect(const QByteArray& pdf)
{
    // ReadPdfFacts works on a path, so the bytes are written to a file in a temporary directory
    // that is removed when dir goes out of scope, after the facts are read.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("memo.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(pdf);
    // Closing flushes the written bytes before ReadPdfFacts reads the file by its path.
    file.close();
    return ReadPdfFacts(path);
}

// Depth first: a folder's own messages are visited before any of its sub-folders is entered, and
// each sub-folder is handled the same way recursively.
void ForEachMessage(platform::mailapi::FolderSource& folder, const std::function<void(MessageSource&)>& visit)
{
    for (int i = 0; i < folder.MessageCount(); ++i)
        visit(*folder.Message(i));
    for (int i = 0; i < folder.FolderCount(); ++i)
        ForEachMessage(*folder.Folder(i), visit);
}

}  // namespace

// Each item of support.pst whose class starts with IPM.Note is rendered once per paper, and each
// PDF must carry that paper plus the item's subject, sender and a line of its body.
TEST(ItemPrint, EveryMailItemOfSupportPstOnEachPaper)
{
    struct Case {
        const char* name;
        QPageSize::PageSizeId paper;
        const char* pageSize;  // how pdfinfo names the paper
    };
    const Case kCases[] = {
        {.name = "A4", .paper = QPageSize::A4, .pageSize = "(A4)"},
        {.name = "Letter", .paper = QPageSize::Letter, .pageSize = "(letter)"},
    };
    auto store = platform::mailapi::PffStore::Open(testing_support::TestDataPath(QStringLiteral("pst/support.pst")));
    int items = 0;
    ForEachMessage(*store->RootFolder(), [&](MessageSource& message) {
        const mailformat::MailContent content = message.Content();
        // Items of any other class are skipped and not counted; the prefix test also admits
        // classes that extend IPM.Note with further parts.
        if (!content.messageClass.startsWith(QLatin1String("IPM.Note")))
            return;
        ++items;
        for (const Case& c : kCases) {
            // The trace names the item's subject and the paper, so a failure points to one
            // rendering.
            SCOPED_TRACE(content.subject.toStdString() + " on " + c.name);
            const PdfFacts pdf = Inspect(platform::mailapi::RenderItemMemo(content, c.paper).pdf);
            // Only the ending is matched, so whatever precedes the parenthesised paper name in the
            // reported page size does not matter.
            EXPECT_TRUE(pdf.pageSize.endsWith(QLatin1String(c.pageSize))) << pdf.pageSize.toStdString();
            EXPECT_TRUE(pdf.text.contains(Collapsed(content.subject))) << pdf.text.toStdString();
            EXPECT_TRUE(pdf.text.contains(Collapsed(content.senderName)));
            EXPECT_TRUE(pdf.text.contains(Collapsed(BodyLine(content)))) << BodyLine(content).toStdString();
        }
    });
    // A floor of 10 items keeps the test from passing when the walk finds few or no IPM.Note
    // items.
    EXPECT_GE(items, 10);
}

TEST(ItemPrint, NonLatinTextAndAttachmentNames)
{
    mailformat::MailContent content;
    content.senderName = QStringLiteral("Ирина Петрова");
    content.to = QStringLiteral("Γιώργος");
    content.subject = QStringLiteral("Отчёт 日本語");
    // The body's two lines are separated by CRLF; only the first line is looked for below.
    content.plainBody = QStringLiteral("Добрый день!\r\n数字は添付ファイルにあります。");
    mailformat::MailAttachment attachment;
    attachment.fileName = QStringLiteral("figures.xlsx");
    // The attachment's content is a single byte; only its file name is expected in the memo.
    attachment.data = "x";
    content.attachments.append(attachment);
    const PdfFacts pdf = Inspect(platform::mailapi::RenderItemMemo(content, QPageSize::A4).pdf);
    for (const QString& expected : {QStringLiteral("Ирина Петрова"), QStringLiteral("Γιώργος"), QStringLiteral("Отчёт"),
                                    QStringLiteral("Добрый день!"), QStringLiteral("figures.xlsx")})
        EXPECT_TRUE(pdf.text.contains(Collapsed(expected)))
            << expected.toStdString() << " in " << pdf.text.toStdString();
    // The subject is checked in two parts: its Cyrillic word in the loop above, its Japanese word
    // here.
    EXPECT_TRUE(pdf.text.contains(Collapsed(QStringLiteral("日本語"))));
}

// Every kind of body goes through the engine, below the same header block.
TEST(ItemPrint, BodiesOfEachKindBelowTheHeader)
{
    struct Case {
        const char* name;
        QPageSize::PageSizeId paper;
        const char* pageSize;
        // rtf and plain default to empty, so each case fills exactly one kind of body and leaves
        // the other empty.
        QByteArray rtf = {};
        QString plain = {};
        QString bodyLine;
    };
    // In the second case only the text between the htmltag groups, Wrapped text, should reach the
    // page, and the htmlrtf check below makes sure the control words do not; the third case
    // expects only the first of its CRLF-separated lines.
    const Case kCases[] = {
        {.name = "RTF body on Letter",
         .paper = QPageSize::Letter,
         .pageSize = "(letter)",
         .rtf = QByteArray("{\\rtf1\\ansi {\\b Totals} rose in March.\\par}"),
         .bodyLine = QStringLiteral("Totals rose in March.")},
        {.name = "encapsulated HTML in RTF prints its text",
         .paper = QPageSize::A4,
         .pageSize = "(A4)",
         .rtf = QByteArray("{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag <html><body><p>}Wrapped "
                           "\\htmlrtf\\b\\htmlrtf0 text{\\*\\htmltag </p></body></html>}}"),
         .bodyLine = QStringLiteral("Wrapped text")},
        {.name = "plain Japanese body on Letter",
         .paper = QPageSize::Letter,
         .pageSize = "(letter)",
         .plain = QStringLiteral("\u65e5\u672c\u8a9e\u306e\u672c\u6587\r\nsecond line"),
         .bodyLine = QStringLiteral("\u65e5\u672c\u8a9e\u306e\u672c\u6587")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        mailformat::MailContent content;
        content.senderName = QStringLiteral("Ann Example");
        content.subject = QStringLiteral("Quarterly figures");
        content.rtfBody = c.rtf;
        content.plainBody = c.plain;
        const PdfFacts pdf = Inspect(platform::mailapi::RenderItemMemo(content, c.paper).pdf);
        EXPECT_TRUE(pdf.pageSize.endsWith(QLatin1String(c.pageSize))) << pdf.pageSize.toStdString();
        EXPECT_TRUE(pdf.text.contains(QStringLiteral("Ann Example"))) << pdf.text.toStdString();
        EXPECT_TRUE(pdf.text.contains(Collapsed(c.bodyLine))) << pdf.text.toStdString();
        EXPECT_FALSE(pdf.text.contains(QStringLiteral("htmlrtf"))) << pdf.text.toStdString();
        // The header's Subject label must come earlier in the extracted text than the body line,
        // which is how the body is shown to sit below the header.
        EXPECT_LT(pdf.text.indexOf(QStringLiteral("Subject")), pdf.text.indexOf(Collapsed(c.bodyLine)));
    }
}

// Each test gets an in-memory store named item-print with one Inbox message, and an item of that
// message made through m_library, whose sink records print jobs.
class ItemPrintCall : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store must be registered before ItemOf opens it by name; TearDown removes the
        // registration after each test.
        platform::mailapi::MemoryStore::Register(QStringLiteral("item-print"), QByteArrayLiteral(R"({
            "store_name": "Print", "folders": [{"name": "Inbox", "messages": [
              {"subject": "Paper test", "sender_name": "Ann", "body": "One line of body."}]}]})"));
        m_item = ItemOf(m_library);
        ASSERT_FALSE(m_item.IsEmpty());
    }
    void TearDown() override { platform::mailapi::MemoryStore::Unregister(QStringLiteral("item-print")); }

    // The store's item, as an object of `library`.
    static COleDispatchDriver ItemOf(const platform::mailapi::MailLibrary& library)
    {
        auto store = platform::mailapi::MemoryStore::Open(QStringLiteral("item-print"));
        // The entry ID of the only message, in the first folder under the root, identifies the
        // item to ask the store object for.
        const QString id = store->RootFolder()->Folder(0)->Message(0)->Field(ItemField::EntryId).ToText();
        // The store object is built with the given library's options, which ties the resulting
        // item to that library's print sink.
        COleDispatchDriver storeDriver(std::make_shared<platform::mailapi::StoreObject>(library.Options(), store));
        COleDispatchDriver item;
        storeDriver.InvokeHelper(7, DISPATCH_METHOD, VT_DISPATCH, &item, {Variant::FromText(id), Variant::FromInt(16)});
        return item;
    }
    void Print(int paper)
    {
        // Member 85 is called with 0 and the paper code; it returns nothing, and the job reaches
        // the test only through the library's sink.
        m_item.InvokeHelper(85, DISPATCH_METHOD, VT_EMPTY, nullptr, {Variant::FromInt(0), Variant::FromInt(paper)});
    }

    testing_support::TempSystemRoot m_root;
    QStringList m_docNames;
    QByteArray m_job;
    // The sink appends each document name but keeps only the bytes of the latest job, so each
    // Print replaces m_job.
    platform::mailapi::MailLibrary m_library{
        {.callHook = {}, .printJobSink = [this](const QString& docName, const QByteArray& bytes) {
             m_docNames << docName;
             m_job = bytes;
         }}};
    COleDispatchDriver m_item;
};

TEST_F(ItemPrintCall, JobOnThePaperGivenWithThePrintToTheLibrarysOwnSink)
{
    // Another library in the same process has a sink of its own: each print reaches its own.
    QStringList otherDocNames;
    const platform::mailapi::MailLibrary other(
        {.callHook = {}, .printJobSink = [&](const QString& docName, const QByteArray&) { otherDocNames << docName; }});
    COleDispatchDriver otherItem = ItemOf(other);
    otherItem.InvokeHelper(85, DISPATCH_METHOD, VT_EMPTY, nullptr, {Variant::FromInt(0)});
    EXPECT_EQ(otherDocNames, QStringList{QStringLiteral("Paper test")});
    EXPECT_EQ(m_docNames, QStringList());

    Print(platform::DMPAPER_LETTER);
    EXPECT_EQ(m_docNames, QStringList{QStringLiteral("Paper test")});
    // Printing m_item must not reach the other library's sink, whose single entry is still the one
    // from before.
    EXPECT_EQ(otherDocNames.size(), 1);
    const PdfFacts pdf = Inspect(m_job);
    EXPECT_TRUE(pdf.pageSize.endsWith(QStringLiteral("(letter)"))) << pdf.pageSize.toStdString();
    EXPECT_TRUE(pdf.text.contains(QStringLiteral("One line of body.")));

    // The second job replaces the first in m_job, so this inspects the A4 rendering alone.
    Print(platform::DMPAPER_A4);
    const QString a4 = Inspect(m_job).pageSize;
    EXPECT_TRUE(a4.endsWith(QStringLiteral("(A4)"))) << a4.toStdString();
}

TEST_F(ItemPrintCall, WithoutADefaultPrinterTheLibraryReportsAnError)
{
    const platform::mailapi::MailLibrary printing;  // no sink: the spooler's default printer
    COleDispatchDriver item = ItemOf(printing);
    try {
        // The call must throw; reaching FAIL means it returned normally.
        item.InvokeHelper(85, DISPATCH_METHOD, VT_EMPTY, nullptr, {Variant::FromInt(0)});
        FAIL() << "the print call must fail";
    } catch (const COleDispatchException& failure) {
        EXPECT_EQ(failure.m_strDescription, QStringLiteral("There is no default printer."));
    }
}
