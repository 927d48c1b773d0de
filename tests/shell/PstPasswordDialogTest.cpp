// The password prompt of a protected store: shown through the mail library's seam on the GUI
// thread (also when a worker opens the store), with the text hidden; a wrong password is asked
// for again with a word on it, Cancel ends the asking.
#include "platform/mailapi/StorePassword.h"
#include "shell/PstPasswordDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <optional>
#include <thread>

namespace {

// What the answerer saw on one prompt; thread is the thread its timer slot ran on, which the test
// compares with the application's thread.
struct Shown {
    QString caption;
    QString text;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    QThread* thread = nullptr;
};

// Answers every prompt that shows up with the next answer (none: Cancel) and records it.
class PromptAnswerer : public QObject {
public:
    // The poll timer belongs to the constructing thread, so Answer runs there every 10 ms whenever
    // that thread processes events, including inside the dialog's own modal loop and during
    // QTest::qWaitFor.
    explicit PromptAnswerer(std::deque<std::optional<QString>> answers) : m_answers(std::move(answers))
    {
        connect(&m_poll, &QTimer::timeout, this, &PromptAnswerer::Answer);
        m_poll.start(10);
    }
    std::vector<Shown> shown;

private:
    void Answer()
    {
        // Anything but a visible modal PstPasswordDialog is ignored, and once the answers run out,
        // later prompts stay open.
        auto* dialog = qobject_cast<shell::PstPasswordDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible() || m_answers.empty())
            return;
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        // The children are looked up by the names "passwordEdit" and "passwordText"; if the dialog
        // renames them, these lookups return null.
        shown.push_back({dialog->windowTitle(), dialog->findChild<QLabel*>(QStringLiteral("passwordText"))->text(),
                         edit->echoMode(), QThread::currentThread()});
        // The answer is copied before pop_front, which would leave a reference to the front
        // dangling.
        const std::optional<QString> answer = m_answers.front();
        m_answers.pop_front();
        if (answer.has_value()) {
            QTest::keyClicks(edit, *answer);
            buttons->button(QDialogButtonBox::Ok)->click();
        } else {
            buttons->button(QDialogButtonBox::Cancel)->click();
        }
    }
    std::deque<std::optional<QString>> m_answers;
    QTimer m_poll;
};

}  // namespace

TEST(PstPasswordDialog, AsksOnTheGuiThreadUntilTheRightPasswordOrCancel)
{
    struct Case {
        const char* name;
        bool fromWorker;
        std::deque<std::optional<QString>> answers;
        bool confirmed;
    };
    const Case cases[] = {
        {.name = "right at once", .fromWorker = false, .answers = {QStringLiteral("s3cret")}, .confirmed = true},
        {.name = "wrong, then right, from a worker",
         .fromWorker = true,
         .answers = {QStringLiteral("secret"), QStringLiteral("s3cret")},
         .confirmed = true},
        {.name = "wrong, then Cancel",
         .fromWorker = false,
         .answers = {QStringLiteral("x"), std::nullopt},
         .confirmed = false},
    };
    const QString path = QStringLiteral("/home/me/mail/locked.pst");
    // Only the checksum of the right password is handed over, so each typed password is judged by
    // its checksum alone.
    const quint32 checksum = platform::mailapi::PasswordChecksum(QStringLiteral("s3cret"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::mailapi::PasswordHandler prompt = shell::PstPasswordDialog::Prompt();
        // A fresh answerer for each case, so answers and records never carry over; its timer stops
        // when it goes out of scope at the end of the iteration.
        PromptAnswerer answerer(c.answers);
        // -1 means the call has not returned yet; the value is atomic because the worker writes it
        // while this thread reads it in qWaitFor.
        std::atomic<int> confirmed{-1};
        if (c.fromWorker) {
            std::thread worker(
                [&] { confirmed = platform::mailapi::ConfirmStorePassword(path, checksum, prompt) ? 1 : 0; });
            // Waiting with qWaitFor keeps this thread processing events, so the prompt the worker
            // asks for can be shown here and the answerer's timer can fire.
            EXPECT_TRUE(QTest::qWaitFor([&] { return confirmed != -1; }, 10000));
            worker.join();
        } else {
            confirmed = platform::mailapi::ConfirmStorePassword(path, checksum, prompt) ? 1 : 0;
        }
        EXPECT_EQ(confirmed, c.confirmed ? 1 : 0);
        // Exactly one prompt per answer; it is an ASSERT, so the loop below never indexes past
        // what was recorded.
        ASSERT_EQ(answerer.shown.size(), c.answers.size());
        for (std::size_t i = 0; i < answerer.shown.size(); ++i) {
            const Shown& s = answerer.shown[i];
            EXPECT_EQ(s.caption, QStringLiteral("Pagevane"));
            EXPECT_TRUE(s.text.contains(QStringLiteral("\"locked.pst\""))) << s.text.toStdString();
            // Only the second and later prompts begin with the notice about a wrong password.
            EXPECT_EQ(s.text.startsWith(QStringLiteral("The password is not correct.")), i > 0);
            EXPECT_EQ(s.echo, QLineEdit::Password);
            EXPECT_EQ(s.thread, qApp->thread());
        }
    }
}

TEST(PstPasswordDialog, NobodyToAnswerCancels)
{
    // No answerer exists in this test, so with this variable set, the prompt must come back
    // without a click and count as a refusal.
    qputenv("PAGEVANE_MESSAGE_AUTOANSWER", "1");
    const bool confirmed = platform::mailapi::ConfirmStorePassword(
        QStringLiteral("/tmp/a.pst"), platform::mailapi::PasswordChecksum(QStringLiteral("a")),
        shell::PstPasswordDialog::Prompt());
    // The variable is cleared right after the call so that later tests in the same process get
    // real prompts.
    qunsetenv("PAGEVANE_MESSAGE_AUTOANSWER");
    EXPECT_FALSE(confirmed);
}
