// The real message box behind the message seam: caption, icon, buttons, answers, and boxes
// asked for by worker threads.
#include "platform/system/MessageBox.h"
#include "shell/MessageBoxServer.h"

#include "common/OpenWatch.h"
#include "conversion/QtPrinters.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Presses `button` of every box the server shows and records what the box looked like.
struct BoxRecorder {
    // The standard button the recorder clicks on each box; its answer is what ShowMessage is
    // expected to return.
    QMessageBox::StandardButton press = QMessageBox::Ok;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // The thread the slot ran on, so a test can check that the box was shown on the GUI thread.
    QThread* thread = nullptr;

    void Attach(shell::MessageBoxServer& server)
    {
        // The server is both sender and context object, so the connection ends when the server is
        // destroyed.
        QObject::connect(&server, &shell::MessageBoxServer::boxAboutToShow, &server, [this](QMessageBox* box) {
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            thread = QThread::currentThread();
            QAbstractButton* target = box->button(press);
            // The click is posted rather than made at once, so it happens after the box has
            // started its own loop and ends it with `press`.
            QTimer::singleShot(0, target, [target] { target->click(); });
        });
    }
};

// One row: the message flags passed in, the icon and buttons the box must show, the button
// pressed, and the answer code expected back.
struct BoxCase {
    const char* name;
    unsigned flags;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton press;
    int answer;
};

// Flags with no icon bit get a default chosen by the buttons: OK alone gets Warning, while Yes/No
// and Yes/No/Cancel get Question. An explicit icon bit wins, as MB_ICONHAND shows with Critical.
const BoxCase kBoxCases[] = {
    {.name = "OK without icon gets the exclamation",
     .flags = platform::MB_OK,
     .icon = QMessageBox::Warning,
     .buttons = QMessageBox::Ok,
     .press = QMessageBox::Ok,
     .answer = platform::IDOK},
    {.name = "stop icon",
     .flags = platform::MB_OK | platform::MB_ICONHAND,
     .icon = QMessageBox::Critical,
     .buttons = QMessageBox::Ok,
     .press = QMessageBox::Ok,
     .answer = platform::IDOK},
    {.name = "Yes/No without icon gets the question",
     .flags = platform::MB_YESNO,
     .icon = QMessageBox::Question,
     .buttons = QMessageBox::Yes | QMessageBox::No,
     .press = QMessageBox::No,
     .answer = platform::IDNO},
    {.name = "Yes/No/Cancel answered Cancel",
     .flags = platform::MB_YESNOCANCEL,
     .icon = QMessageBox::Question,
     .buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
     .press = QMessageBox::Cancel,
     .answer = platform::IDCANCEL},
    {.name = "OK/Cancel with information icon",
     .flags = platform::MB_OKCANCEL | platform::MB_ICONINFORMATION,
     .icon = QMessageBox::Information,
     .buttons = QMessageBox::Ok | QMessageBox::Cancel,
     .press = QMessageBox::Ok,
     .answer = platform::IDOK},
};

TEST(MessageBoxServer, ShowsTheBoxTheFlagsAskFor)
{
    shell::MessageBoxServer server;
    server.Install();
    // One installed server serves every row; each row attaches a fresh recorder with its own
    // button to press.
    for (const BoxCase& c : kBoxCases) {
        SCOPED_TRACE(c.name);
        BoxRecorder recorder;
        recorder.press = c.press;
        recorder.Attach(server);
        EXPECT_EQ(platform::ShowMessage(QStringLiteral("Some text."), c.flags), c.answer);
        EXPECT_EQ(recorder.caption, QStringLiteral("Pagevane"));
        EXPECT_EQ(recorder.text, QStringLiteral("Some text."));
        EXPECT_EQ(recorder.icon, c.icon);
        EXPECT_EQ(recorder.buttons, c.buttons);
        // Drops every slot on the signal. Otherwise the previous row's recorder, already
        // destroyed, would still be called with a dangling this.
        QObject::disconnect(&server, &shell::MessageBoxServer::boxAboutToShow, nullptr, nullptr);
    }
}

// #14: a text that looks like HTML is shown as it is, and never has Qt read the file it names.
TEST(MessageBoxServer, TextIsPlain)
{
    // A file whose openings are recorded and read back through Opened(); the box text below points
    // at it twice.
    testing_support::WatchedSecret secret;
    shell::MessageBoxServer server;
    server.Install();
    BoxRecorder recorder;
    recorder.Attach(server);
    Qt::TextFormat format = Qt::AutoText;
    // A second slot on the same signal records the text format chosen for the box.
    QObject::connect(&server, &shell::MessageBoxServer::boxAboutToShow, &server,
                     [&format](QMessageBox* box) { format = box->textFormat(); });
    const QString text =
        QStringLiteral("<table background=\"%1\"><tr><td><img src=\"%1\"></td></tr></table>").arg(secret.Path());
    EXPECT_EQ(platform::ShowMessage(text, platform::MB_OK), platform::IDOK);
    EXPECT_EQ(recorder.text, text);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(secret.Opened(), QStringList());
}

TEST(MessageBoxServer, WorkerWaitsForTheBoxOnTheGuiThread)
{
    shell::MessageBoxServer server;
    // The handler is taken without being installed, so the global ShowMessage keeps its own
    // handler, and the worker calls the handler directly.
    const platform::MessageHandler handler = server.Handler();  // handed to what asks, not installed
    BoxRecorder recorder;
    recorder.press = QMessageBox::Yes;
    recorder.Attach(server);
    // QSignalSpy can only record the signal's QMessageBox* argument once that type is registered.
    qRegisterMetaType<QMessageBox*>();
    QSignalSpy shown(&server, &shell::MessageBoxServer::boxAboutToShow);

    std::atomic<int> answer{0};
    std::thread worker([&answer, &handler] {
        answer = platform::ShowMessage(handler, QStringLiteral("Are you sure?"), platform::MB_YESNO);
    });
    // wait() runs this thread's event loop for up to 10 seconds, which lets the box show and be
    // answered here while the worker blocks. Joining comes after, once the answer can arrive.
    ASSERT_TRUE(shown.wait(10000));
    worker.join();
    EXPECT_EQ(answer, platform::IDYES);
    EXPECT_EQ(recorder.thread, QThread::currentThread());
    EXPECT_EQ(recorder.text, QStringLiteral("Are you sure?"));
}

TEST(MessageBoxServer, RemovalRestoresThePreviousHandler)
{
    int previousCalls = 0;
    const auto before = platform::SetMessageHandler([&previousCalls](const platform::MessageRequest&) {
        ++previousCalls;
        return int{platform::IDNO};
    });
    {
        // The server is installed and destroyed inside this scope; its destruction must put the
        // counting handler back.
        shell::MessageBoxServer server;
        server.Install();
    }
    EXPECT_EQ(platform::ShowMessage(QStringLiteral("x"), platform::MB_YESNO), platform::IDNO);
    EXPECT_EQ(previousCalls, 1);
    // Puts back the handler that was in place before the test, for the tests that follow.
    platform::SetMessageHandler(before);
}

}  // namespace
