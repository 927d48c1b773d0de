// Opening a store protected by a password: the password is asked for and checked against the
// checksum the store records; a wrong one is asked for again, a cancel ends the opening with
// "File Canceled by user". On the sample passworded.pst ("testpassword") and on a generated 8-bit
// store whose password is not ASCII.
#include "MailstoreTestSupport.h"
#include "common/TestSupport.h"

#include "platform/mailapi/Codepage.h"
#include "platform/mailapi/ProfileStore.h"
#include "platform/mailapi/StorePassword.h"
#include "platform/registry/Registry.h"

#include <QTemporaryDir>

#include <deque>
#include <gtest/gtest.h>

using namespace mailstore_test;
using platform::mailapi::PasswordRequest;

namespace {

// Answers the password prompts handed to a handler (Prompt()) from a queue (none: Cancel) and
// records them. It outlives the handler it is handed to.
class PasswordScript {
public:
    explicit PasswordScript(std::deque<std::optional<QString>> answers) : m_answers(std::move(answers)) {}
    PasswordScript(const PasswordScript&) = delete;
    PasswordScript& operator=(const PasswordScript&) = delete;

    platform::mailapi::PasswordHandler Prompt()
    {
        return [this](const PasswordRequest& request) {
            asked.push_back(request);
            const bool cancel = m_answers.empty() || !m_answers.front().has_value();
            const QString text = cancel ? QString() : *m_answers.front();
            if (!m_answers.empty())
                m_answers.pop_front();
            return cancel ? std::optional<QString>() : std::optional<QString>(text);
        };
    }

    std::vector<PasswordRequest> asked;

private:
    std::deque<std::optional<QString>> m_answers;
};

struct Fixture : HandlerFixture {
    explicit Fixture(platform::mailapi::PasswordHandler askPassword = {}) : HandlerFixture(std::move(askPassword)) {}
    QStringList TopFolders()
    {
        FakeTree tree;
        const HTREEITEM top = tree.InsertItem(QStringLiteral("store"), 0, 0, TVI_NONE);
        EXPECT_EQ(handler.FillFolderTree(&tree, top), 1);
        QStringList names;
        for (const QString& line : tree.Lines(top)) {
            const QString path = line.section(QLatin1Char('|'), 0, 0);
            if (!path.contains(QLatin1Char('\\')))
                names << path;
        }
        return names;
    }
};

bool AnyGuidProfile()
{
    for (const platform::mailapi::MailProfile& p : platform::mailapi::ProfileStore::Profiles()) {
        if (p.name.startsWith(QLatin1Char('{')))
            return true;
    }
    return false;
}

}  // namespace

TEST(StorePassword, ChecksumIsTheStoreCrcOfThePassword)
{
    testing_support::TempSystemRoot root;
    // The checksum passworded.pst records for "testpassword".
    EXPECT_EQ(platform::mailapi::PasswordChecksum(QStringLiteral("testpassword")), 0xe61eb50fu);
    EXPECT_NE(platform::mailapi::PasswordChecksum(QStringLiteral("Testpassword")), 0xe61eb50fu);
    EXPECT_EQ(platform::mailapi::PasswordChecksum(QString()), 0u);
}

TEST(OpenPstFile, PasswordIsAskedForUntilItMatchesOrTheUserCancels)
{
    const QString pst = testing_support::TestDataPath(QStringLiteral("pst/passworded.pst"));
    struct Case {
        const char* name;
        std::deque<std::optional<QString>> answers;
        int asked;
        int opened;
    };
    const QString right = QStringLiteral("testpassword");
    const Case cases[] = {
        {.name = "right at once", .answers = {right}, .asked = 1, .opened = 1},
        {.name = "wrong, then right", .answers = {QStringLiteral("wrong"), QString(), right}, .asked = 3, .opened = 1},
        {.name = "cancelled", .answers = {std::nullopt}, .asked = 1, .opened = 0},
        {.name = "wrong, then cancelled",
         .answers = {QStringLiteral("TESTPASSWORD"), std::nullopt},
         .asked = 2,
         .opened = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PasswordScript script(c.answers);
        Fixture f(script.Prompt());
        EXPECT_EQ(f.handler.OpenPstFile(pst), c.opened);
        ASSERT_EQ(static_cast<int>(script.asked.size()), c.asked);
        for (std::size_t i = 0; i < script.asked.size(); ++i) {
            EXPECT_EQ(script.asked[i].path, pst);
            EXPECT_EQ(script.asked[i].attempt, static_cast<int>(i) + 1);
        }
        EXPECT_FALSE(AnyGuidProfile());
        if (c.opened == 1) {
            EXPECT_TRUE(f.messages.Texts().isEmpty());
            // The whole store is there to read.
            QStringList folders = f.TopFolders();
            folders.sort();
            EXPECT_EQ(folders.join(u','), QStringLiteral("Calendar,Contacts,Deleted Items,Drafts,"
                                                         "Inbox,Journal,Junk E-mail,Notes,Outbox,"
                                                         "RSS Feeds,Sent Items,Tasks"));
        } else {
            EXPECT_TRUE(f.handler.Store().IsEmpty());
            EXPECT_EQ(f.messages.Texts(), QStringList{QStringLiteral("File Canceled by user")});
            EXPECT_EQ(f.messages.Shown()[0].flags, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        }
    }
}

TEST(OpenPstFile, NoPasswordPromptMeansCancelAndStoresWithoutPasswordAreNotAsked)
{
    {
        Fixture f;
        EXPECT_EQ(f.handler.OpenPstFile(testing_support::TestDataPath(QStringLiteral("pst/passworded.pst"))), 0);
        EXPECT_EQ(f.messages.Texts(), QStringList{QStringLiteral("File Canceled by user")});
    }
    PasswordScript script({});
    Fixture f(script.Prompt());
    EXPECT_EQ(f.handler.OpenPstFile(testing_support::TestDataPath(QStringLiteral("pst/support.pst"))), 1);
    EXPECT_TRUE(script.asked.empty());
}

// A password is compared on its 8-bit bytes in the default code page, as the store keeps it.
TEST(OpenPstFile, EightBitPasswordInTheDefaultCodepage)
{
    PasswordScript script({QStringLiteral("ПАРОЛЬ"), QStringLiteral("пароль")});
    Fixture f(script.Prompt());
    ASSERT_EQ(platform::mailapi::SetDefaultCodepage(1251), platform::ERROR_SUCCESS);
    QTemporaryDir dir;
    const QString pst = testing_support::WritePstFromJson(dir.path(), R"({"format": "ansi", "codepage": 1251,
        "password": "пароль", "folders": [{"name": "Входящие"}]})");
    ASSERT_FALSE(pst.isEmpty());

    EXPECT_EQ(f.handler.OpenPstFile(pst), 1);
    EXPECT_EQ(script.asked.size(), 2u);
    EXPECT_TRUE(f.TopFolders().contains(QStringLiteral("Входящие")));
}

// Each handler asks the prompt and tells the user through the boxes it was given: of two in one
// process opening the same protected store, the one whose user answers opens it and the one
// whose user cancels does not, and only that one's user is told so.
TEST(OpenPstFile, EachHandlerAsksItsOwnPrompt)
{
    const QString pst = testing_support::TestDataPath(QStringLiteral("pst/passworded.pst"));
    PasswordScript answering({QStringLiteral("testpassword")});
    PasswordScript cancelling({std::nullopt});
    Fixture cancelled(cancelling.Prompt());
    Fixture answered(answering.Prompt());
    EXPECT_EQ(cancelled.handler.OpenPstFile(pst), 0);
    EXPECT_EQ(answered.handler.OpenPstFile(pst), 1);
    EXPECT_EQ(answering.asked.size(), 1u);
    EXPECT_EQ(cancelling.asked.size(), 1u);
    EXPECT_FALSE(answered.handler.Store().IsEmpty());
    EXPECT_TRUE(cancelled.handler.Store().IsEmpty());
    EXPECT_EQ(cancelled.messages.Texts(), QStringList{QStringLiteral("File Canceled by user")});
    EXPECT_TRUE(answered.messages.Texts().isEmpty());
}
