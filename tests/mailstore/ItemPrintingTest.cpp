// The handler's item print and output wait on the in-memory store: the look-up flags, the
// "%%EOF" completion rule, the pauses, the stop request and the rich-text route. The printer's
// output is written by the test (a print job sink and the rich-text seam), since real
// Ghostscript cannot produce the incomplete and odd endings these cases need; the pause is the
// handler's seam, so no test waits for real.
#include "mailstore/CZorlaOutlookHandler.h"

#include "pdfprinter/EngineNames.h"
#include "pdfprinter/PrintJob.h"
#include "platform/dispatch/DispatchFailure.h"
#include "platform/dispatch/OleDate.h"
#include "platform/mailapi/MailLibrary.h"
#include "platform/mailapi/ItemPrint.h"
#include "platform/mailapi/MemoryStore.h"
#include "platform/mailapi/StoreObject.h"
#include "platform/system/SystemPaths.h"
#include "common/TestSupport.h"
#include "MailstoreTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

using platform::mailapi::CallRecord;
using platform::mailapi::MemoryStore;

namespace {

// A wait still going after this many pauses is a fault: the test stops it.
constexpr std::size_t kRunawayPauses = 200;
// The smallest output the completion rule accepts: it ends with "%%EOF" followed by exactly one
// byte, a line feed.
const QByteArray kComplete = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n";

// Wraps already joined message objects into a store with a single folder, "Inbox". `messages` must
// be JSON objects separated by commas.
QByteArray Json(const QString& messages)
{
    return (QStringLiteral(R"({"store_name": "Print test", "folders": [{"name": "Inbox", "messages": [)") + messages
            + QStringLiteral("]}]}"))
        .toUtf8();
}

// A message: a plain note from Ann to Bob, with `fields` (JSON members) put over it.
QString Message(const QString& fields)
{
    // The default note. Every message starts from these members.
    QJsonObject message = QJsonDocument::fromJson(QByteArrayLiteral(R"({"subject": "Weekly report",
        "sender_name": "Ann Example", "to": [{"name": "Bob Example", "email": "bob@example.com"}],
        "sent": "2026-03-12T14:05:06Z", "body": "Numbers attached."})"))
                              .object();
    // `fields` is wrapped in braces and parsed. Text that is not valid JSON gives an empty object,
    // and the defaults then stand unchanged.
    const QJsonObject over =
        QJsonDocument::fromJson((QStringLiteral("{") + fields + QStringLiteral("}")).toUtf8()).object();
    // A member of the same key replaces the default, e.g. `"body": ""` empties the body. Any other
    // key is added.
    for (auto it = over.begin(); it != over.end(); ++it)
        message.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// Gives empty bytes when the file cannot be opened, so a missing file reads the same as an empty
// one.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed `ASSERT` in a void helper only returns from the helper; the calling test goes on
    // running.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// One call of the rich-text printer seam, captured at the moment of the call.
struct RichPrint {
    QString path;
    int bRtf = -1;
    QByteArray bytes;        // the body file's content while it was printed
    std::size_t pauses = 0;  // pauses made before it
};

// The handler is built with seams that record pauses and rich-text prints instead of sleeping or
// printing. The store's mail library reports its calls and print jobs through hooks that each test
// can set.
class ItemPrintingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The working folder must exist before the handler writes its body files into it.
        ASSERT_TRUE(platform::CreateWorkingFolder());
        // The handler waits on this file. The job's output file points to it, and the print hooks
        // write the fake output there.
        m_output = m_root.WorkingFolder() + QStringLiteral("/temp");
        m_job.g_strGsOutputFile = m_output;
        m_job.g_strPaperSize = QStringLiteral("A4");
        // The handler asks the run state about a stop request, and the run state reads it through
        // this pointer. Setting `m_stop` therefore stops the handler's wait.
        m_state.m_pConversionStop = &m_stop;
    }

    void TearDown() override
    {
        // `m_stop` is declared after `m_state` and is destroyed first, so the pointer is cleared
        // before the state could read a destroyed atomic.
        m_state.m_pConversionStop = nullptr;
        // Each test registers "print-test" again through `OpenStore`.
        MemoryStore::Unregister(QStringLiteral("print-test"));
    }

    // Opens a store of the given messages; returns their EntryIDs in order.
    std::vector<QString> OpenStore(const QString& messages)
    {
        MemoryStore::Register(QStringLiteral("print-test"), Json(messages));
        auto store = MemoryStore::Open(QStringLiteral("print-test"));
        // The store object is built with `m_library`'s options, so the hooks below see every call
        // the handler makes on this store.
        m_handler.SetStore(
            COleDispatchDriver(std::make_shared<platform::mailapi::StoreObject>(m_library.Options(), store)));
        // EntryIDs are read in folder order, which is the order of the JSON messages.
        std::vector<QString> ids;
        auto inbox = store->RootFolder()->Folder(0);
        for (int i = 0; i < inbox->MessageCount(); ++i)
            ids.push_back(inbox->Message(i)->Field(platform::mailapi::ItemField::EntryId).ToText());
        return ids;
    }

    // Opens a store holding a single default note, with `fields` put over it, and returns that
    // note's EntryID.
    QString OneItem(const QString& fields = {}) { return OpenStore(Message(fields)).front(); }

    // The handler's output-wait pause and rich-text printer.
    void Pause(int ms)
    {
        // Only records the length in milliseconds; no time passes.
        m_pauses.push_back(ms);
        // The hook gets the count including this pause, so the first pause is 1.
        if (m_onPause)
            m_onPause(m_pauses.size());
        // Runaway guard: at 200 pauses the test fails and raises the stop request, so `PrintItem`
        // returns instead of looping forever.
        if (m_pauses.size() == kRunawayPauses) {
            ADD_FAILURE() << "the output wait never ended";
            m_stop = 1;
        }
    }
    void PrintRichText(const QString& path, int bRtf)
    {
        // The body file is read during the call because the handler removes it afterwards. The
        // pause count tells how many pauses came before this print.
        m_richPrints.push_back({path, bRtf, ReadAll(path), m_pauses.size()});
        if (m_onRichPrint)
            m_onRichPrint();
    }

    // Raises the stop request inside the n-th pause. The handler's wait then ends with exactly n
    // pauses made, as `StopRequest` checks.
    void StopAtPause(std::size_t n)
    {
        m_onPause = [this, n](std::size_t made) {
            if (made == n)
                m_stop = 1;
        };
    }

    testing_support::TempSystemRoot m_root;
    testing_support::MessageScript m_messages;
    mailstore_test::TestRunState m_state;
    // Zero means no stop request; any other value requests a stop.
    std::atomic<int> m_stop{0};
    // `m_state` and `m_messages` are declared above the handler, so they exist before it is
    // constructed.
    CZorlaOutlookHandler m_handler{
        &m_state,
        {.showMessage = m_messages.Handler(),
         .pause = [this](int ms) { Pause(ms); },
         .printRichText = [this](const QString& path, int bRtf) { PrintRichText(path, bRtf); }}};
    QString m_output;
    pdfprinter::PrintJob m_job;  // the row's job: its output file is m_output

    std::vector<int> m_pauses;
    std::vector<RichPrint> m_richPrints;
    // The second argument of each Store call with dispid 7 that has more than one argument, in
    // call order.
    std::vector<int> m_lookupFlags;
    // Counts the print jobs that reach the library's sink.
    int m_libraryPrints = 0;
    // Optional per-test hooks; an empty one does nothing.
    std::function<void(std::size_t)> m_onPause;
    std::function<void()> m_onRichPrint;
    std::function<void()> m_onLibraryPrint;
    std::function<void(const CallRecord&)> m_onCall;
    // The store's objects: the library's prints are counted, its calls recorded.
    platform::mailapi::MailLibrary m_library{{
        .callHook =
            [this](const CallRecord& call) {
                if (call.object == QLatin1String("Store") && call.dispid == 7 && call.args.size() > 1)
                    m_lookupFlags.push_back(call.args[1].ToInt());
                if (m_onCall)
                    m_onCall(call);
            },
        .printJobSink =
            [this](const QString&, const QByteArray&) {
                // A library print stands for the printer: `m_onLibraryPrint` usually writes the
                // output file the handler waits on.
                ++m_libraryPrints;
                if (m_onLibraryPrint)
                    m_onLibraryPrint();
            },
    }};
};

}  // namespace

// The output counts as complete only when "%%EOF" and then exactly one byte end the file. For
// example, "…%%EOF\r\n" ends in "%EOF\r\n", so it fails.
TEST_F(ItemPrintingTest, CompletionRule)
{
    struct Case {
        const char* name;
        QByteArray tail;
        bool complete;
    };
    const Case kCases[] = {
        {.name = "EOF and a line feed", .tail = "%PDF-1.4\n%%EOF\n", .complete = true},
        {.name = "EOF and any one byte", .tail = "%PDF-1.4\n%%EOFx", .complete = true},
        {.name = "EOF with nothing after", .tail = "%PDF-1.4\n%%EOF", .complete = false},
        {.name = "EOF then CR LF", .tail = "%PDF-1.4\n%%EOF\r\n", .complete = false},
        // NOTE: a file under six bytes has no room for the marker and one more byte.
        {.name = "under six bytes", .tail = "%%EOF", .complete = false},
        {.name = "empty file", .tail = "", .complete = false},
    };
    const QString id = OneItem();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the pauses and the stop request are reset for each one.
        m_pauses.clear();
        m_stop = 0;
        m_onLibraryPrint = [&] { WriteAll(m_output, c.tail); };
        // An incomplete output would be waited on without end. Stopping at the second pause makes
        // the result -1, after two pauses.
        StopAtPause(2);
        const int result = m_handler.PrintItem(id, 0, m_job);
        if (c.complete) {
            EXPECT_EQ(result, 1);
            EXPECT_TRUE(m_pauses.empty()) << "the first look comes before any pause";
        } else {
            EXPECT_EQ(result, -1);
            // Each pause of this wait lasts 2000 ms.
            EXPECT_EQ(m_pauses, (std::vector<int>{2000, 2000}));
        }
    }
}

// The first look-up always uses flags 16. The second depends on the message class: listed classes
// match without regard to case, prefix classes such as "IPM.Post" and "IPM.Document" match with
// case, and anything else gets 528.
TEST_F(ItemPrintingTest, LookupFlagsByMessageClass)
{
    struct Case {
        const char* name;
        const char* messageClass;
        int flags;
    };
    const Case kCases[] = {
        {.name = "note", .messageClass = "IPM.Note", .flags = 16},
        {.name = "note in lower case", .messageClass = "ipm.note", .flags = 16},
        {.name = "task", .messageClass = "IPM.Task", .flags = 16},
        {.name = "appointment", .messageClass = "IPM.Appointment", .flags = 16},
        {.name = "contact", .messageClass = "IPM.CONTACT", .flags = 16},
        {.name = "activity", .messageClass = "IPM.Activity", .flags = 16},
        {.name = "sticky note", .messageClass = "IPM.StickyNote", .flags = 16},
        {.name = "post with more text", .messageClass = "IPM.Post.RSS", .flags = 16},
        // NOTE: the prefix classes keep their case.
        {.name = "post prefix in lower case", .messageClass = "ipm.post.x", .flags = 528},
        {.name = "document", .messageClass = "IPM.Document.Word.Document.8", .flags = 16},
        {.name = "note with more text", .messageClass = "IPM.Note.SMIME", .flags = 528},
        {.name = "delivery report", .messageClass = "REPORT.IPM.Note.NDR", .flags = 528},
        {.name = "meeting request", .messageClass = "IPM.Schedule.Meeting.Request", .flags = 528},
    };
    QStringList messages;
    for (const Case& c : kCases)
        messages << Message(QStringLiteral(R"("message_class": "%1")").arg(QLatin1String(c.messageClass)));
    // One store holds every case, and the EntryIDs come back in case order.
    const std::vector<QString> ids = OpenStore(messages.join(QLatin1Char(',')));
    m_onLibraryPrint = [&] { WriteAll(m_output, kComplete); };
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(kCases[i].name);
        // Cleared for each item, since each `PrintItem` makes two look-ups.
        m_lookupFlags.clear();
        EXPECT_EQ(m_handler.PrintItem(ids[i], 0, m_job), 1);
        EXPECT_EQ(m_lookupFlags, (std::vector<int>{16, kCases[i].flags}));
    }
    // Every item went through the library print exactly once.
    EXPECT_EQ(m_libraryPrints, static_cast<int>(ids.size()));
}

TEST_F(ItemPrintingTest, PassesTheParentWindowToThePrint)
{
    const QString id = OneItem();
    std::vector<int> windows;
    // Item calls with dispid 85 are the print. Their first argument is the parent window, recorded
    // as -1 when no argument is given.
    m_onCall = [&](const CallRecord& call) {
        if (call.object == QLatin1String("Item") && call.dispid == 85)
            windows.push_back(call.args.empty() ? -1 : call.args[0].ToInt());
    };
    m_onLibraryPrint = [&] { WriteAll(m_output, kComplete); };
    // 4242 is passed as the parent window and must reach the print unchanged.
    EXPECT_EQ(m_handler.PrintItem(id, 4242, m_job), 1);
    EXPECT_EQ(windows, std::vector<int>{4242});
}

// Each item's print goes on the paper of the job it is printed with, two jobs in turn.
TEST_F(ItemPrintingTest, EachJobPrintsOnItsOwnPaper)
{
    const QString id = OneItem();
    std::vector<int> papers;
    m_onCall = [&](const CallRecord& call) {
        if (call.object == QLatin1String("Item") && call.dispid == 85)
            papers.push_back(call.args.size() > 1 ? call.args[1].ToInt() : -1);
    };
    m_onLibraryPrint = [&] { WriteAll(m_output, kComplete); };
    // A copy of the fixture's job, so `m_job` keeps A4 while this copy prints on Letter.
    pdfprinter::PrintJob letter = m_job;
    letter.g_strPaperSize = QStringLiteral("Letter");
    // The same item is printed with the Letter, A4 and Letter jobs in turn. Each print must use
    // its own job's paper, not the previous one's.
    for (const pdfprinter::PrintJob* job : {&letter, &m_job, &letter})
        EXPECT_EQ(m_handler.PrintItem(id, 0, *job), 1);
    EXPECT_EQ(papers, (std::vector<int>{1, 9, 1}));  // Letter, A4, Letter
}

// The print carries its job's argument file, whatever job the printer has selected meanwhile:
// items are printed on several threads at once.
TEST_F(ItemPrintingTest, EachPrintCarriesItsJobsArgumentFile)
{
    const QString id = OneItem();
    QStringList carried;
    m_onCall = [&](const CallRecord& call) {
        if (call.object == QLatin1String("Item") && call.dispid == 85)
            carried << (call.args.size() > 2 ? call.args[2].ToText() : QString());
    };
    m_onLibraryPrint = [&] { WriteAll(m_output, kComplete); };
    EXPECT_EQ(m_handler.PrintItem(id, 0, m_job), 1);
    // The print's third argument must be the path that `GetArgFilePath` returns.
    EXPECT_EQ(carried, QStringList{GetArgFilePath()});
}

TEST_F(ItemPrintingTest, OldClientVersionPrintsEveryItemThroughRichText)
{
    const QString id = OneItem();
    // Sets the client version through the readiness check, the same way it is read before a
    // conversion.
    mailstore_test::ReadClientVersion(m_handler, QStringLiteral("14.0.7015.1000"));
    m_onRichPrint = [&] { WriteAll(m_output, kComplete); };
    EXPECT_EQ(m_handler.PrintItem(id, 0, m_job), 1);
    EXPECT_EQ(m_libraryPrints, 0);
    ASSERT_EQ(m_richPrints.size(), 1u);
    // The default note has only a plain body, so the body file is text and `bRtf` is 0.
    EXPECT_EQ(m_richPrints[0].bRtf, 0);
    EXPECT_EQ(m_lookupFlags, (std::vector<int>{16, 16})) << "the print's own look-up, then the body's";
}

TEST_F(ItemPrintingTest, UnknownItemLeavesThePreviousOutput)
{
    OneItem();
    WriteAll(m_output, "previous output");
    // An EntryID that matches no message of the store: the result is 0 and one information box is
    // shown.
    EXPECT_EQ(m_handler.PrintItem(QStringLiteral("00000000DEADBEEF"), 0, m_job), 0);
    ASSERT_EQ(m_messages.Shown().size(), 1u);
    EXPECT_EQ(m_messages.Shown()[0].text, QStringLiteral("mail item not found."));
    EXPECT_EQ(m_messages.Shown()[0].flags, platform::MB_OK | platform::MB_ICONINFORMATION);
    // Nothing is deleted when the item is not found; the earlier output stays as it was.
    EXPECT_EQ(ReadAll(m_output), QByteArray("previous output"));
    EXPECT_EQ(m_libraryPrints, 0);
}

TEST_F(ItemPrintingTest, DeletesThePreviousOutputBeforePrinting)
{
    const QString id = OneItem();
    WriteAll(m_output, kComplete);  // a finished output of the item before
    // By the time the library prints, the old output must already be removed.
    m_onLibraryPrint = [&] { EXPECT_FALSE(QFileInfo::exists(m_output)); };
    StopAtPause(1);
    EXPECT_EQ(m_handler.PrintItem(id, 0, m_job), -1) << "the old output must not count as this item's";
    EXPECT_EQ(m_libraryPrints, 1);
}

TEST_F(ItemPrintingTest, StopRequest)
{
    const QString id = OneItem();

    SCOPED_TRACE("set before the print");
    // With the stop raised before the call, `PrintItem` returns -1 without printing anything.
    m_stop = 1;
    EXPECT_EQ(m_handler.PrintItem(id, 0, m_job), -1);
    EXPECT_EQ(m_libraryPrints, 0);

    SCOPED_TRACE("set while the wait runs: seen within one pause");
    m_stop = 0;
    // A stop raised in the third pause ends the wait at once, with no fourth pause.
    StopAtPause(3);
    EXPECT_EQ(m_handler.PrintItem(id, 0, m_job), -1);
    EXPECT_EQ(m_pauses.size(), 3u);

    SCOPED_TRACE("set while a complete output is found");
    m_stop = 0;
    m_pauses.clear();
    m_onPause = nullptr;
    // A complete output and a stop request in the same print: the stop wins, the result is -1, and
    // no pause is made.
    m_onLibraryPrint = [&] {
        WriteAll(m_output, kComplete);
        m_stop = 1;
    };
    EXPECT_EQ(m_handler.PrintItem(id, 0, m_job), -1);
    EXPECT_TRUE(m_pauses.empty());
}

TEST_F(ItemPrintingTest, LibraryErrorPrintsThroughRichText)
{
    const QString id = OneItem();
    bool partialOutput = false;
    // The print call throws a `DispatchFailure`. When `partialOutput` is set, an incomplete PDF is
    // written first.
    m_onCall = [&](const CallRecord& call) {
        if (call.object == QLatin1String("Item") && call.dispid == 85) {
            if (partialOutput)
                WriteAll(m_output, "%PDF-1.4\npartial");
            throw platform::dispatch::DispatchFailure(QStringLiteral("The printer is busy."));
        }
    };
    // The rich-text print checks that the output is gone and then writes a complete one, which
    // ends the wait.
    m_onRichPrint = [&] {
        EXPECT_FALSE(QFileInfo::exists(m_output)) << "the partial output is cleared first";
        WriteAll(m_output, kComplete);
    };

    SCOPED_TRACE("no output at all: three pauses of 500 ms, then the rich-text route");
    EXPECT_EQ(m_handler.PrintItem(id, 0, m_job), 1);
    EXPECT_EQ(m_pauses, (std::vector<int>{500, 500, 500}));
    ASSERT_EQ(m_richPrints.size(), 1u);

    SCOPED_TRACE("a partial output is deleted at once");
    partialOutput = true;
    m_pauses.clear();
    // A partial output is deleted and the rich-text route is taken at once, without any pause.
    EXPECT_EQ(m_handler.PrintItem(id, 0, m_job), 1);
    EXPECT_TRUE(m_pauses.empty());
    EXPECT_EQ(m_richPrints.size(), 2u);
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << "the library's error is not shown";
}

TEST_F(ItemPrintingTest, RichTextRouteOnceAfterThirtyPauses)
{
    const QString id = OneItem();
    // No output is ever written. The rich-text route is taken once, and the stop at pause 45 ends
    // the wait.
    StopAtPause(45);
    EXPECT_EQ(m_handler.PrintItem(id, 0, m_job), -1);
    ASSERT_EQ(m_richPrints.size(), 1u);
    // The rich-text print came after exactly 30 pauses.
    EXPECT_EQ(m_richPrints[0].pauses, 30u);
    EXPECT_EQ(m_pauses.size(), 45u);
}

TEST_F(ItemPrintingTest, NoRichTextRouteWhileAnIncompleteOutputExists)
{
    const QString id = OneItem();
    // An incomplete output already exists, so the rich-text route is not taken even after 30
    // pauses.
    m_onLibraryPrint = [&] { WriteAll(m_output, "%PDF-1.4\nstill being written"); };
    StopAtPause(35);
    EXPECT_EQ(m_handler.PrintItem(id, 0, m_job), -1);
    EXPECT_TRUE(m_richPrints.empty());
}

TEST_F(ItemPrintingTest, RichTextRouteFinishesTheWait)
{
    const QString id = OneItem();
    m_onRichPrint = [&] { WriteAll(m_output, kComplete); };
    EXPECT_EQ(m_handler.PrintItem(id, 0, m_job), 1);
    // The rich-text print at the 30th pause writes a complete output. The next look finds it
    // without another pause, so exactly 30 are made.
    EXPECT_EQ(m_pauses.size(), 30u);
    EXPECT_EQ(m_richPrints.size(), 1u);
}

// `PrintItemViaRichText` writes the body to "abc.rtf" or "abc.txt" in the working folder, hands
// the file to the rich-text seam, and removes it afterwards. An RTF body wins over a plain one.
TEST_F(ItemPrintingTest, BodyFiles)
{
    struct Case {
        const char* name;
        QString fields;
        QString fileName;
        int bRtf;
        QByteArray bytes;
    };
    const Case kCases[] = {
        {.name = "RTF body",
         .fields = QStringLiteral(R"("body": "", "rtf": "{\\rtf1\\ansi Hello\\par}")"),
         .fileName = QStringLiteral("abc.rtf"),
         .bRtf = 1,
         .bytes = "{\\rtf1\\ansi Hello\\par}"},
        {.name = "RTF wins over the plain body",
         .fields = QStringLiteral(R"("body": "plain", "rtf": "{\\rtf1 x}")"),
         .fileName = QStringLiteral("abc.rtf"),
         .bRtf = 1,
         .bytes = "{\\rtf1 x}"},
        {.name = "plain body, lines end with CR LF",
         .fields = QStringLiteral(R"("body": "one\ntwo\r\nthree")"),
         .fileName = QStringLiteral("abc.txt"),
         .bRtf = 0,
         .bytes = "one\r\ntwo\r\nthree"},
        {.name = "plain body in 8-bit text",
         .fields = QStringLiteral(R"("body": "Caf\u00e9 cr\u00e8me")"),
         .fileName = QStringLiteral("abc.txt"),
         .bRtf = 0,
         .bytes = "Caf\xE9 cr\xE8me"},
        // NOTE: characters beyond 8-bit text keep the whole file in UTF-8 behind a byte-order mark.
        {.name = "plain body that 8-bit text cannot hold",
         .fields = QStringLiteral(R"("body": "\u041f\u0440\u0438\u0432\u0435\u0442 \u20ac")"),
         .fileName = QStringLiteral("abc.txt"),
         .bRtf = 0,
         .bytes = "\xEF\xBB\xBF\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE2\x82\xAC"},
        {.name = "no body at all",
         .fields = QStringLiteral(R"("body": "")"),
         .fileName = QStringLiteral("abc.txt"),
         .bRtf = 0,
         .bytes = ""},
    };
    // Each case opens its own store, registered again under "print-test".
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_richPrints.clear();
        const QString id = OneItem(c.fields);
        EXPECT_EQ(m_handler.PrintItemViaRichText(id, m_job), 1);
        ASSERT_EQ(m_richPrints.size(), 1u);
        // The file name is fixed, and only the extension depends on whether the body is RTF.
        const QString expectedPath = m_root.WorkingFolder() + QLatin1Char('/') + c.fileName;
        EXPECT_EQ(m_richPrints[0].path, expectedPath);
        EXPECT_EQ(m_richPrints[0].bRtf, c.bRtf);
        EXPECT_EQ(m_richPrints[0].bytes, c.bytes);
        // After the print, `BodyFile` still gives this path and `PrintEntryId` still gives the
        // item.
        EXPECT_EQ(m_handler.BodyFile(c.bRtf), expectedPath);
        EXPECT_EQ(m_handler.PrintEntryId(), id);
        // Neither body file is left behind after the print.
        EXPECT_FALSE(QFileInfo::exists(m_root.WorkingFolder() + QStringLiteral("/abc.rtf")));
        EXPECT_FALSE(QFileInfo::exists(m_root.WorkingFolder() + QStringLiteral("/abc.txt")));
    }
}

TEST_F(ItemPrintingTest, RichTextPrintFailureIsIgnored)
{
    const QString id = OneItem();
    // The seam throws. The handler ignores the error, still returns 1 and removes the body file.
    m_onRichPrint = [] { throw std::runtime_error("no printer"); };
    EXPECT_EQ(m_handler.PrintItemViaRichText(id, m_job), 1);
    EXPECT_FALSE(QFileInfo::exists(m_root.WorkingFolder() + QStringLiteral("/abc.txt")));
}

TEST_F(ItemPrintingTest, RichTextRouteForAnUnknownItem)
{
    OneItem();
    // An EntryID that matches no message: the result is 0, the user is told, and nothing is
    // printed.
    EXPECT_EQ(m_handler.PrintItemViaRichText(QStringLiteral("00000000DEADBEEF"), m_job), 0);
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("mail item not found.")});
    EXPECT_TRUE(m_richPrints.empty());
}

TEST_F(ItemPrintingTest, HeaderBlock)
{
    // A subject with characters outside 8-bit text, two To recipients and an empty Cc list.
    const QString id =
        OpenStore(Message(QStringLiteral(
                      R"("cc": [], "subject": "Caf\u00e9 \u65e5\u672c", "to": [{"name": "Bob"}, {"name": "Carl"}])")))
            .front();
    // The header is asked for while the item's body prints, as the rich-text printer asks.
    QString header;
    // The header is built inside the rich-text print, while the route's item is the current one.
    m_onRichPrint = [&] { header = m_handler.BuildItemHeaderText(); };
    ASSERT_EQ(m_handler.PrintItemViaRichText(id, m_job), 1);
    QString sent;
    // The Sent text comes from the same OLE date conversion, so the expected header does not
    // depend on the format it produces.
    ASSERT_TRUE(platform::dispatch::OleDateToText(
        platform::dispatch::ToOleDate(QDateTime(QDate(2026, 3, 12), QTime(14, 5, 6), Qt::UTC)), &sent));
    ASSERT_FALSE(sent.isEmpty());
    // Each label is followed by one tab, To and Cc by two. Recipients are joined with "; ", and a
    // blank line ends the block.
    const QString expected = QStringLiteral("From: \tAnn Example\nSent: \t") + sent
                             + QStringLiteral("\nTo: \t\tBob; Carl\nCc: \t\t\nSubject: \tCaf\u00e9 \u65e5\u672c\n\n");
    EXPECT_EQ(header, expected);

    // The item of the rich-text route is gone: no header, and the user is told.
    EXPECT_EQ(m_handler.PrintItemViaRichText(QStringLiteral("00000000DEADBEEF"), m_job), 0);
    // Cleared so that only the message shown by `BuildItemHeaderText` is checked.
    m_messages.Clear();
    // After a failed look-up the header is empty, and the user is told once more.
    EXPECT_EQ(m_handler.BuildItemHeaderText(), QString());
    EXPECT_EQ(m_messages.Texts(), QStringList{QStringLiteral("mail item not found.")});
}
