// Opening sources: PST files through the temporary profile (real samples, bad inputs, and the
// library's failures on the in-memory store), the mailbox logon through the profile chooser,
// and the readiness check before a conversion.
#include "MailstoreTestSupport.h"
#include "common/DamagedFiles.h"
#include "common/CallScript.h"
#include "common/TestSupport.h"

#include "mailstore/CCorvaneProfman.h"
#include "mailstore/CDlgProfileName.h"
#include "mailstore/ListColumns.h"
#include "mailstore/ProfileChooser.h"
#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/MailClient.h"
#include "platform/mailapi/MailLibrary.h"
#include "platform/mailapi/MemoryStore.h"
#include "platform/mailapi/ProfileStore.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

using namespace mailstore_test;
using platform::dispatch::DispatchFailure;
using platform::mailapi::CallRecord;
using platform::mailapi::MailProfile;
using platform::mailapi::MemoryStore;
using platform::mailapi::ProfileStore;

namespace {

// Each case builds a fresh one, so profiles, scripted messages and run state never carry over
// between cases. The members are built in declaration order, so the handler comes last and its
// options can refer to `choose`, `calls` and `messages`, which already exist. The members are
// destroyed in reverse order, so the handler goes first.
struct Fixture {
    testing_support::TempSystemRoot root;
    testing_support::MessageScript messages;
    TestRunState state;
    // The answers of the profile chooser; none: the dialog itself.
    std::function<int(const QStringList& names, QString* chosen)> choose;
    // Sees every call the handler's mail library makes. A test's Set callback can only watch a
    // call, or throw DispatchFailure to make a chosen call fail.
    testing_support::CallScript calls;  // the calls into the handler's mail library
    // The chooser option only forwards to `choose` when it is called, not when the handler is
    // built. A test may therefore assign or replace `choose` after construction and still be
    // heard.
    CZorlaOutlookHandler handler{&state,
                                 {.chooseProfile =
                                      [this](const QStringList& names, QString* chosen) {
                                          // Checked on every call: while `choose` is empty, the
                                          // handler gets the real profile chooser dialog.
                                          return choose ? choose(names, chosen)
                                                        : mailstore::ShowProfileChooser(names, chosen);
                                      },
                                  .showMessage = messages.Handler(),
                                  .library = calls.Options()}};
    // The destructor body runs before any member is destroyed. The script is therefore cleared
    // before the handler's own destruction closes its session, so a test's throwing callback
    // cannot fire during that close.
    ~Fixture() { calls.Set({}); }  // the handler closes its session unscripted
};

// True when any saved profile's name starts with '{'. The tests expect false after every PST
// opening, whether it succeeded or failed, so no such profile may stay in the store.
bool AnyGuidProfile()
{
    // Reads the profile store as it is now, including anything an opening added and did not
    // remove.
    for (const MailProfile& p : ProfileStore::Profiles()) {
        if (p.name.startsWith(QLatin1Char('{')))
            return true;
    }
    return false;
}

// Reads property 10 of the handler's current store as text. Its only use calls it to show that the
// read does not throw on an opened sample.
QString StoreName(CZorlaOutlookHandler& handler)
{
    // Store() returns the handler's current store; after a failed or closed opening it is empty.
    COleDispatchDriver store = handler.Store();
    QString name;
    store.GetProperty(10, VT_BSTR, &name);
    return name;
}

// Reads property 104 of the store as a dispatch object, then property 0 of that object as text.
// Each sample's expected top folder name is compared with the result.
QString RootFolderName(CZorlaOutlookHandler& handler)
{
    COleDispatchDriver store = handler.Store();
    COleDispatchDriver root;
    store.GetProperty(104, VT_DISPATCH, &root);
    QString name;
    root.GetProperty(0, VT_BSTR, &name);
    return name;
}

}  // namespace

// An opening must log on exactly once through a temporary profile with one personal folders
// service, and leave no such profile saved afterwards. It must also keep the store readable until
// CloseSession.
TEST(OpenPstFile, EverySampleOpensThroughATemporaryProfile)
{
    struct Case {
        const char* file;
        const char* rootName;
    };
    // One sample's top folder name is not English; the expected text goes through
    // QString::fromUtf8 so it compares correctly.
    const Case cases[] = {
        {.file = "support.pst", .rootName = "Top of Personal Folders"},
        {.file = "dist-list.pst", .rootName = "Top of Personal Folders"},
        {.file = "contacts.pst", .rootName = "Outlook データ ファイルのトップ"},
        {.file = "mkpst-sample.pst", .rootName = "Top of Personal Folders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Fixture f;
        std::vector<QString> loggedOn;
        // Runs on every library call; only the logon is examined, at the moment the temporary
        // profile must exist.
        f.calls.Set([&](const CallRecord& call) {
            // A call on "Session" with dispid 4 is the logon, and its argument 0 is the profile
            // name.
            if (call.object == QStringLiteral("Session") && call.dispid == 4) {
                loggedOn.push_back(call.args.at(0).ToText());
                // While the session logs on, the temporary profile exists with its service.
                const auto profile = ProfileStore::Find(call.args.at(0).ToText());
                // An ASSERT inside the lambda only returns from the lambda, not from the test, but
                // its failure is still recorded for the case.
                ASSERT_TRUE(profile.has_value());
                ASSERT_EQ(profile->services.size(), 1);
                EXPECT_EQ(profile->services[0].service, QStringLiteral("MSPST MS"));
                EXPECT_EQ(profile->services[0].displayName, QStringLiteral("Personal Folders"));
                // The profile's service points at a file named tempNew.pst rather than at the
                // sample's own path.
                EXPECT_TRUE(profile->services[0].pstPath.endsWith(QStringLiteral("/tempNew.pst")));
            }
        });
        // OpenPstFile gives 1 for an opened store and 0 for a refused one, as every case in this
        // file expects.
        EXPECT_EQ(f.handler.OpenPstFile(testing_support::TestDataPath(QStringLiteral("pst/") + QLatin1String(c.file))),
                  1);
        // Exactly one logon per opening: a second attempt or a missing one both fail here.
        ASSERT_EQ(loggedOn.size(), 1u);
        // The name has 38 characters and no lowercase letters, so it matches its own toUpper(). A
        // name like "{abc...}" would fail the second check.
        EXPECT_EQ(loggedOn[0].size(), 38);
        EXPECT_EQ(loggedOn[0], loggedOn[0].toUpper());
        // TempProfile reports the very name the session logged on with.
        EXPECT_EQ(f.handler.TempProfile(), loggedOn[0]);
        // The temporary profile is already gone from the store here, although the store itself
        // stays usable below.
        EXPECT_FALSE(AnyGuidProfile());
        // The opening keeps its store while HoldsSession reports false.
        EXPECT_FALSE(f.handler.HoldsSession());
        EXPECT_EQ(RootFolderName(f.handler), QString::fromUtf8(c.rootName));
        // The value is discarded: only the absence of a throw is tested.
        StoreName(f.handler);  // readable: throws otherwise
        EXPECT_TRUE(f.messages.Texts().isEmpty());
        // Closing makes the store's close call; the store is then released.
        f.handler.CloseSession();
        EXPECT_TRUE(f.handler.Store().IsEmpty());
    }
}

// Each bad input must give 0 and leave no store and no saved profile. It must show at most one
// message, with an OK button and an exclamation icon.
TEST(OpenPstFile, BadInputsEndInAClearMessage)
{
    QTemporaryDir dir;
    const QString support = testing_support::TestDataPath(QStringLiteral("pst/support.pst"));
    // Copies the first `bytes` bytes of the support sample into the temporary folder under `name`
    // and returns that path. The output file is closed when `out` goes out of scope on return.
    auto cut = [&](const char* name, qint64 bytes) {
        QFile in(support);
        in.open(QIODevice::ReadOnly);
        QFile out(dir.filePath(QLatin1String(name)));
        out.open(QIODevice::WriteOnly);
        out.write(in.read(bytes));
        return out.fileName();
    };
    // Ordinary text under a .pst name, so the extension alone does not make a file acceptable.
    QFile text(dir.filePath(QStringLiteral("notes.pst")));
    text.open(QIODevice::WriteOnly);
    text.write("This is not a personal folders file.\n");
    text.close();
    struct Case {
        const char* name;
        QString path;
        const char* message;
    };
    // A null `message` means the case must stay silent: the empty path gives 0 without any
    // message.
    const Case cases[] = {
        {.name = "empty path", .path = QString(), .message = nullptr},
        {.name = "missing file", .path = dir.filePath(QStringLiteral("missing.pst")), .message = "does not exist"},
        {.name = "a folder", .path = dir.path(), .message = "is not a file"},
        {.name = "not a PST", .path = text.fileName(), .message = "is not a personal folders file"},
        // NOTE: a copy cut shorter still opens when its message store can be read (#23); see
        // StoreWalk.CopiesCutShortShowWhatCanBeRead.
        {.name = "header only",
         .path = cut("head.pst", 4000),
         .message = "its message store cannot be read. It is shorter than its header says (4000 of 1033216 bytes)."},
        // Nobody answers the password prompt: as a cancel.
        {.name = "password",
         .path = testing_support::TestDataPath(QStringLiteral("pst/passworded.pst")),
         .message = "File Canceled by user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Every case fails the opening, whatever its message.
        EXPECT_EQ(f.handler.OpenPstFile(c.path), 0);
        EXPECT_TRUE(f.handler.Store().IsEmpty());
        EXPECT_FALSE(AnyGuidProfile());
        // The two kinds of expectation: silence, or exactly one message whose text contains the
        // fragment.
        if (c.message == nullptr) {
            EXPECT_TRUE(f.messages.Texts().isEmpty());
        } else {
            ASSERT_EQ(f.messages.Texts().size(), 1);
            EXPECT_TRUE(f.messages.Texts()[0].contains(QLatin1String(c.message)))
                << f.messages.Texts()[0].toStdString();
            // The one message must be shown with an OK button and the exclamation icon.
            EXPECT_EQ(f.messages.Shown()[0].flags, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        }
    }
}

namespace {

// A valid profile file holding one profile, "Work", with one store path. The damaged variants are
// built from it, and it is the content behind the link case below.
const QByteArray kWorkProfile = R"({"profiles": [{"name": "Work", "stores": ["/home/ann/work.ost"]}]})";

// The names the chooser of My Mailbox is offered; the chooser is cancelled.
QStringList OfferedByTheChooser(Fixture& f)
{
    // Replaces the fixture's chooser: it records the offered names and cancels, so LogonMailbox
    // must return 0 without logging on.
    QStringList offered;
    f.choose = [&offered](const QStringList& names, QString*) {
        offered = names;
        return int{platform::IDCANCEL};
    };
    // A cancelled chooser ends the logon with 0.
    EXPECT_EQ(f.handler.LogonMailbox(), 0);
    return offered;
}

}  // namespace

// #14: a profile file that cannot be read was rewritten as an empty list by the next PST opening
// (the user's profiles lost), and a folder in its place made every PST opening fail. Now it is
// never written, the user is told once which file it is, and PST files still open: their
// temporary profile lives in memory.
TEST(ProfileStore, DamagedFileIsReportedOnceNeverWrittenAndPstFilesStillOpen)
{
    using testing_support::DamagedContent;
    // Common kinds of damage built from the valid content, followed by readable-looking documents
    // whose fields have the wrong shape or type.
    auto cases = testing_support::CommonDamage(kWorkProfile);
    const std::vector<testing_support::DamagedDocument> wrongTypes = {
        DamagedContent("hand edit with a missing comma",
                       "{\"profiles\": [\n  {\"name\": \"Work\" \"stores\": [\"/home/ann/work.ost\"]}\n]}\n"),
        DamagedContent("profiles is an object", R"({"profiles": {"name": "Work"}})"),
        DamagedContent("no profiles list", R"({"Profiles": [{"name": "Work"}]})"),
        DamagedContent("profile without a name", R"({"profiles": [{"stores": ["/home/ann/work.ost"]}]})"),
        DamagedContent("name is a number", R"({"profiles": [{"name": 7}]})"),
        DamagedContent("stores are not texts", R"({"profiles": [{"name": "Work", "stores": [5]}]})"),
        DamagedContent("services are a text", R"({"profiles": [{"name": "Work", "services": "MSPST MS"}]})"),
    };
    // Both groups run through the same checks.
    cases.insert(cases.end(), wrongTypes.begin(), wrongTypes.end());
    const QString pst = testing_support::TestDataPath(QStringLiteral("pst/support.pst"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Puts the damaged thing at the profile file's path and records its fingerprint beforehand
        // in `before`.
        const testing_support::PlacedDamage placed(c, ProfileStore::FilePath());
        // Every check and the expected report use this path.
        const QString& path = placed.path;
        {
            // Reports through Fired whether a call blocked on opening the file at `path`; it is
            // read at the end of this block, while still in scope.
            testing_support::FifoWatchdog watchdog(path);
            // The first opening must succeed despite the damage, and its root folder must be
            // readable.
            EXPECT_EQ(f.handler.OpenPstFile(pst), 1);
            EXPECT_EQ(RootFolderName(f.handler), QStringLiteral("Top of Personal Folders"));
            f.handler.CloseSession();
            // A second opening, with the chooser after it, shows that the report is given once,
            // not once per read of the file.
            EXPECT_EQ(f.handler.OpenPstFile(pst), 1);
            // The chooser is offered no names: nothing from the damaged file is taken as a
            // profile.
            EXPECT_TRUE(OfferedByTheChooser(f).isEmpty());
            EXPECT_TRUE(ProfileStore::Profiles().isEmpty());  // no temporary profile left behind
            EXPECT_FALSE(watchdog.Fired()) << "a call blocked on opening the profile file";
        }
        // An unchanged fingerprint shows that neither opening nor the chooser wrote to the damaged
        // file.
        EXPECT_EQ(testing_support::Fingerprint(path).toStdString(), placed.before);
        const auto shown = testing_support::ReportsServed(f.messages);
        ASSERT_EQ(shown.size(), 1u);
        // The single report names the file, in double quotes.
        EXPECT_TRUE(shown[0].text.contains(QLatin1Char('"') + path + QLatin1Char('"'))) << shown[0].text.toStdString();
    }
}

// Odd but readable files are used as they are: an empty one holds nothing to lose and becomes a
// store; a link to a profile file elsewhere is read and written through, the link kept.
TEST(ProfileStore, EmptyFileAndLinkToAFileAreUsed)
{
    // `link` makes the profile path a symbolic link to a file elsewhere; `offered` holds the names
    // the chooser must then show.
    struct Case {
        const char* name;
        bool link;
        QByteArray content;
        QStringList offered;
    };
    // An empty file and an empty object offer no names; the link's target holds the Work profile,
    // so "Work" is offered.
    const Case cases[] = {
        {.name = "empty file", .link = false, .content = {}, .offered = {}},
        {.name = "empty object", .link = false, .content = "{}", .offered = {}},
        {.name = "link to a profile file elsewhere",
         .link = true,
         .content = kWorkProfile,
         .offered = {QStringLiteral("Work")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        QTemporaryDir elsewhere;
        // The content goes either to the profile path itself or to a file elsewhere that the
        // profile path will link to.
        const QString target = c.link ? elsewhere.filePath(QStringLiteral("profiles.json")) : ProfileStore::FilePath();
        testing_support::WriteBytes(target, c.content);
        if (c.link) {
            // QFile::link(target, linkName) makes the profile path the link, pointing at `target`.
            ASSERT_TRUE(QFile::link(target, ProfileStore::FilePath()));
        }
        EXPECT_EQ(f.handler.OpenPstFile(testing_support::TestDataPath(QStringLiteral("pst/support.pst"))), 1);
        EXPECT_EQ(OfferedByTheChooser(f), c.offered);
        // The profile path must still be a link exactly in the link case, so writes went through
        // it rather than replacing it.
        EXPECT_EQ(QFileInfo(ProfileStore::FilePath()).isSymLink(), c.link);
        QFile written(target);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // Even after the temporary profile was removed, the file holds a "profiles" key: for
        // example, the empty file has become a store.
        EXPECT_TRUE(written.readAll().contains("\"profiles\""));  // the opening's profile came and went
        // Lets any queued message be shown before checking that none was.
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.messages.Texts().isEmpty());
    }
}

TEST(OpenPstFile, LibraryFailuresOnTheMemoryStore)
{
    // A several-line library description; the cases below show that only its code decides that it
    // is a cancel.
    const QString cancel = QStringLiteral(
        "Error in IMsgServiceAdmin::ConfigureMsgService: MAPI_E_USER_CANCEL\r\nulVersion: 0\r\n"
        "Component: Personal Folders\r\nulLowLevelError: 0\r\nulContext: 805831942\r\n.");
    struct Case {
        const char* name;
        const char* object;
        DISPID dispid;
        QString description;  // empty: a failure without a description
        // E_FAIL unless a case sets it; only used when the description is non-empty.
        SCODE code = E_FAIL;
        int result;
        QStringList messages;
    };
    // Results to trace: a failing configure still opens (1), while every other failure gives 0. A
    // 600-character description is shown cut to 499 characters. The empty-path text and a failure
    // without a description show nothing.
    const Case cases[] = {
        {.name = "user cancel",
         .object = "Stores",
         .dispid = 5,
         .description = cancel,
         .code = platform::mailapi::kPasswordCancelled,
         .result = 0,
         .messages = {QStringLiteral("File Canceled by user")}},
        // A cancel is told by its code: the wording of the description does not matter.
        {.name = "user cancel in other words",
         .object = "Stores",
         .dispid = 5,
         .description = QStringLiteral("The user cancelled."),
         .code = platform::mailapi::kPasswordCancelled,
         .result = 0,
         .messages = {QStringLiteral("File Canceled by user")}},
        {.name = "empty path text",
         .object = "Stores",
         .dispid = 5,
         .description = QStringLiteral("The path cannot be empty.\r\n"),
         .result = 0,
         .messages = {}},
        {.name = "other description shown as received",
         .object = "Stores",
         .dispid = 5,
         .description = QStringLiteral("Disk on fire.\r\n."),
         .result = 0,
         .messages = {QStringLiteral("Disk on fire.\r\n.")}},
        {.name = "description cut to 499",
         .object = "Stores",
         .dispid = 5,
         .description = QString(600, QLatin1Char('x')),
         .result = 0,
         .messages = {QString(499, QLatin1Char('x'))}},
        {.name = "logon fails",
         .object = "Session",
         .dispid = 4,
         .description = QStringLiteral("no profile"),
         .result = 0,
         .messages = {QStringLiteral("Please Open the Outlook Properly")}},
        {.name = "configure fails, the opening goes on",
         .object = "Service",
         .dispid = 7,
         .description = QStringLiteral("cannot configure"),
         .result = 1,
         .messages = {}},
        {.name = "adding the profile fails",
         .object = "Profiles",
         .dispid = 3,
         .description = QStringLiteral("profile refused"),
         .result = 0,
         .messages = {QStringLiteral("profile refused")}},
        {.name = "adding the service fails",
         .object = "Services",
         .dispid = 3,
         .description = QStringLiteral("service refused"),
         .result = 0,
         .messages = {QStringLiteral("service refused")}},
        {.name = "store name unreadable",
         .object = "Store",
         .dispid = 10,
         .description = QStringLiteral("no name"),
         .result = 0,
         .messages = {}},
        {.name = "a failure without description",
         .object = "Stores",
         .dispid = 5,
         .description = QString(),
         .result = 0,
         .messages = {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Makes the path "memory:m" open an in-memory store with one folder, so each case runs
        // without a file.
        MemoryStore::Register(QStringLiteral("m"), QByteArray(R"json({"folders": [{"name": "Inbox"}]})json"));
        {
            // Throws on the first call that matches the case's object and dispid. Without a
            // description it throws a code-only E_FAIL; otherwise the description and the case's
            // code.
            f.calls.Set([&](const CallRecord& call) {
                if (call.object == QLatin1String(c.object) && call.dispid == c.dispid) {
                    if (c.description.isEmpty())
                        throw DispatchFailure(E_FAIL);
                    throw DispatchFailure(c.description, c.code);
                }
            });
            // The opening's result, checked against 1 or 0 per case.
            EXPECT_EQ(f.handler.OpenPstFile(QStringLiteral("memory:m")), c.result);
        }
        // Compared in full: both the wording and the count of messages must match.
        EXPECT_EQ(f.messages.Texts(), c.messages);
        // Even a failure midway must remove the temporary profile.
        EXPECT_FALSE(AnyGuidProfile());
        // Unregistered so the next case can register "m" afresh.
        MemoryStore::Unregister(QStringLiteral("m"));
    }
}

// #23: on a full disk the temporary profile of a PST opening could not be saved, and the message
// blamed the profile: "... cannot be created: it exists already or the profile file cannot be
// written.". It names the file and the system's reason.
TEST(OpenPstFile, AProfileFileThatCannotBeWrittenIsNamedWithTheReason)
{
    // With a file size limit of zero, any write that grows a file fails with EFBIG; the limit is
    // lifted when `full` leaves its scope.
    Fixture f;
    {
        const testing_support::FileSizeLimit full(0);
        EXPECT_EQ(f.handler.OpenPstFile(testing_support::TestDataPath(QStringLiteral("pst/support.pst"))), 0);
    }
    // The message names the profile file's path and gives the system's own text for EFBIG.
    EXPECT_EQ(f.messages.Texts(), QStringList{QStringLiteral("The profile file \"%1\" cannot be written: %2.")
                                                  .arg(ProfileStore::FilePath(), qt_error_string(EFBIG))});
    EXPECT_TRUE(f.handler.Store().IsEmpty());
    // The failed opening leaves no profile file behind, not even an empty one.
    EXPECT_FALSE(QFileInfo::exists(ProfileStore::FilePath()));
}

// Creating the profile manager object fails as not registered, and the opening ends with 0 and one
// fixed message.
TEST(OpenPstFile, ProfileManagerMissing)
{
    Fixture f;
    f.calls.Set([](const CallRecord& call) {
        if (call.object == QStringLiteral("ProfMan.Profiles"))
            throw DispatchFailure(REGDB_E_CLASSNOTREG);
    });
    EXPECT_EQ(f.handler.OpenPstFile(testing_support::TestDataPath(QStringLiteral("pst/support.pst"))), 0);
    EXPECT_EQ(f.messages.Texts(), QStringList{QStringLiteral("Class not registered. Please make sure Outlook is "
                                                             "installed and configured properly.")});
}

// Matching is by exact case: "abc" removes only "abc", leaving "Abc" and "x". Deleting "ABC" then
// still returns 1 while the count stays 2.
TEST(DeleteProfile, RemovesOnlyTheFirstExactMatch)
{
    Fixture f;
    for (const char* name : {"Abc", "abc", "x"})
        ASSERT_TRUE(ProfileStore::Add(MailProfile{QLatin1String(name), {}, {}}));
    // The removal is seen through ProfileStore, so the profile manager built on this library's
    // factory works on the same store.
    const platform::mailapi::MailLibrary library;
    CCorvaneProfman profman(library.Factory());
    EXPECT_EQ(profman.DeleteProfile(QStringLiteral("abc")), 1);
    QStringList names;
    for (const MailProfile& p : ProfileStore::Profiles())
        names << p.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Abc"), QStringLiteral("x")}));
    EXPECT_EQ(profman.DeleteProfile(QStringLiteral("ABC")), 1);
    EXPECT_EQ(ProfileStore::Profiles().size(), 2);
}

// The mailbox logon.
TEST(LogonMailbox, Cases)
{
    // `reuse` sets m_bReuseProfile, and `remembered` is the profile set beforehand. `failAt` makes
    // the property read of dispid 2 on "Session" fail after the logon. `newSession` is argument 3
    // of the logon call, and 0 when there is none.
    struct Case {
        const char* name;
        bool reuse;
        QString remembered;  // m_strProfile before
        int chooserAnswer;   // IDOK / IDCANCEL
        QString chosen;
        const char* failAt;  // "Session" DISPID 2 read fails after the logon, or nullptr
        int result;
        QString profileAfter;
        QStringList messages;
        QString logonName;  // the name the session was asked for ("-" none)
        int newSession;
    };
    // Traces: the chooser's "work" does logon but gives 0, because the profile is "Work". OK with
    // nothing typed still logs on with an empty name and keeps "Old". Reuse skips the chooser and
    // logs on with the remembered name and a 0 for the new-session argument. A failed read after
    // logon returns 1 with a message, and keeps "Old".
    const Case cases[] = {
        {.name = "chooser picks a profile",
         .reuse = false,
         .remembered = {},
         .chooserAnswer = platform::IDOK,
         .chosen = QStringLiteral("Work"),
         .failAt = nullptr,
         .result = 1,
         .profileAfter = QStringLiteral("Work"),
         .messages = {},
         .logonName = QStringLiteral("Work"),
         .newSession = 1},
        {.name = "chooser cancelled",
         .reuse = false,
         .remembered = QStringLiteral("Old"),
         .chooserAnswer = platform::IDCANCEL,
         .chosen = {},
         .failAt = nullptr,
         .result = 0,
         .profileAfter = QStringLiteral("Old"),
         .messages = {},
         .logonName = QStringLiteral("-"),
         .newSession = 0},
        {.name = "OK with nothing typed",
         .reuse = false,
         .remembered = QStringLiteral("Old"),
         .chooserAnswer = platform::IDOK,
         .chosen = QString(),
         .failAt = nullptr,
         .result = 0,
         .profileAfter = QStringLiteral("Old"),
         .messages = {},
         .logonName = QString(),
         .newSession = 1},
        {.name = "profile names differ in case",
         .reuse = false,
         .remembered = {},
         .chooserAnswer = platform::IDOK,
         .chosen = QStringLiteral("work"),
         .failAt = nullptr,
         .result = 0,
         .profileAfter = {},
         .messages = {},
         .logonName = QStringLiteral("work"),
         .newSession = 1},
        {.name = "logged-on read fails",
         .reuse = false,
         .remembered = QStringLiteral("Old"),
         .chooserAnswer = platform::IDOK,
         .chosen = QStringLiteral("Work"),
         .failAt = "Session",
         .result = 1,
         .profileAfter = QStringLiteral("Old"),
         .messages = {QStringLiteral("Network not connected")},
         .logonName = QStringLiteral("Work"),
         .newSession = 1},
        {.name = "reuse with an empty profile",
         .reuse = true,
         .remembered = {},
         .chooserAnswer = 0,
         .chosen = {},
         .failAt = nullptr,
         .result = 0,
         .profileAfter = {},
         .messages = {},
         .logonName = QString(),
         .newSession = 0},
        {.name = "reuse the remembered profile",
         .reuse = true,
         .remembered = QStringLiteral("Work"),
         .chooserAnswer = 0,
         .chosen = {},
         .failAt = nullptr,
         .result = 1,
         .profileAfter = QStringLiteral("Work"),
         .messages = {},
         .logonName = QStringLiteral("Work"),
         .newSession = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The in-memory store "work" backs the profile "Work" through the path "memory:work".
        MemoryStore::Register(QStringLiteral("work"), QByteArray(R"json({"folders": [{"name": "Inbox"}]})json"));
        ASSERT_TRUE(ProfileStore::Add(MailProfile{QStringLiteral("Work"), {QStringLiteral("memory:work")}, {}}));
        // Nonzero makes LogonMailbox use the remembered profile instead of asking the chooser.
        f.state.m_bReuseProfile = c.reuse ? 1 : 0;
        // SetProfile sets the remembered profile that reuse logs on with and that a failed or
        // cancelled logon leaves in place.
        f.handler.SetProfile(c.remembered);
        QStringList offered;
        // Records the offered names and answers with the case's text and button.
        f.choose = [&](const QStringList& names, QString* chosen) {
            offered = names;
            *chosen = c.chosen;
            return c.chooserAnswer;
        };
        // "-" stays here when no logon call was made, which tells a skipped logon from a logon
        // with an empty name.
        QString logonName = QStringLiteral("-");
        int newSession = 0;
        // Only calls on "Session" are examined: the logon with dispid 4, and the property read of
        // dispid 2.
        f.calls.Set([&](const CallRecord& call) {
            if (call.object != QStringLiteral("Session"))
                return;
            if (call.dispid == 4) {
                logonName = call.args.at(0).ToText();
                newSession = call.args.at(3).ToInt();
            }
            // Fails only the property get, not a method call with the same dispid.
            if (c.failAt != nullptr && call.dispid == 2 && call.kind == DISPATCH_PROPERTYGET)
                throw DispatchFailure(QStringLiteral("network down"));
        });
        EXPECT_EQ(f.handler.LogonMailbox(), c.result);
        EXPECT_EQ(f.handler.Profile(), c.profileAfter);
        EXPECT_EQ(f.messages.Texts(), c.messages);
        EXPECT_EQ(logonName, c.logonName);
        EXPECT_EQ(newSession, c.newSession);
        // The chooser is only asked when not reusing; in reuse cases `offered` stays empty and is
        // not checked.
        if (!c.reuse) {
            EXPECT_EQ(offered, QStringList{QStringLiteral("Work")});
        }
        // A store is held exactly when the logon returned 1, including the case whose read after
        // logon failed.
        EXPECT_EQ(f.handler.Store().IsEmpty(), c.result == 0);
        MemoryStore::Unregister(QStringLiteral("work"));
    }
}

// #23: a profile whose store file is missing or cannot be read logged on to nothing and said
// nothing: My Mailbox showed an empty tree. The logon names the profile, the file and why, with
// the chooser and when Refresh logs on again.
TEST(LogonMailbox, AStoreFileThatCannotBeOpenedIsNamed)
{
    // Ordinary text under a .pst name: it exists and is a file, but it is not a store.
    QTemporaryDir dir;
    QFile text(dir.filePath(QStringLiteral("notes.pst")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("This is not a personal folders file.\n");
    text.close();
    struct Case {
        const char* name;
        QString store;
        QString reason;
    };
    const Case cases[] = {
        {.name = "missing",
         .store = dir.filePath(QStringLiteral("gone.ost")),
         .reason = QStringLiteral("The file \"%1\" does not exist.").arg(dir.filePath(QStringLiteral("gone.ost")))},
        {.name = "a folder", .store = dir.path(), .reason = QStringLiteral("\"%1\" is not a file.").arg(dir.path())},
        {.name = "not a store",
         .store = text.fileName(),
         .reason = QStringLiteral("The file \"%1\" is not a personal folders file (.pst or .ost) or it is damaged.")
                       .arg(text.fileName())},
    };
    // Every case runs twice, through the chooser and through reuse, and both must give the same
    // message.
    for (const Case& c : cases) {
        for (const bool reuse : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reuse ? ", Refresh" : ", the chooser"));
            Fixture f;
            ASSERT_TRUE(ProfileStore::Add(MailProfile{QStringLiteral("Work"), {c.store}, {}}));
            f.state.m_bReuseProfile = reuse ? 1 : 0;
            f.handler.SetProfile(QStringLiteral("Work"));
            f.choose = [](const QStringList&, QString* chosen) {
                *chosen = QStringLiteral("Work");
                return int{platform::IDOK};
            };
            // The logon fails, and the message names the profile and then the case's reason,
            // quoting the path.
            EXPECT_EQ(f.handler.LogonMailbox(), 0);
            EXPECT_EQ(f.messages.Texts(),
                      QStringList{QStringLiteral("The mailbox of the profile \"Work\" cannot be opened. ") + c.reason});
            EXPECT_TRUE(f.handler.Store().IsEmpty());
        }
    }
}

// A cancelled password prompt of the profile's store ends the logon without naming the store:
// the cancel keeps its code on the way through the logon and is not taken for a broken file.
TEST(LogonMailbox, ACancelledPasswordPromptIsNotReportedAsABrokenStore)
{
    // The sample asks for a password; no one answers, which counts as a cancel. This must end the
    // logon silently rather than report a broken store.
    const QString pst = testing_support::TestDataPath(QStringLiteral("pst/passworded.pst"));
    for (const bool reuse : {false, true}) {
        SCOPED_TRACE(reuse ? "Refresh" : "the chooser");
        Fixture f;
        ASSERT_TRUE(ProfileStore::Add(MailProfile{QStringLiteral("Work"), {pst}, {}}));
        f.state.m_bReuseProfile = reuse ? 1 : 0;
        f.handler.SetProfile(QStringLiteral("Work"));
        f.choose = [](const QStringList&, QString* chosen) {
            *chosen = QStringLiteral("Work");
            return int{platform::IDOK};
        };
        // Nobody answers the prompt: as a cancel.
        EXPECT_EQ(f.handler.LogonMailbox(), 0);
        EXPECT_TRUE(f.messages.Texts().isEmpty()) << f.messages.Texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(f.handler.Store().IsEmpty());
    }
}

// Creating the session object fails as not registered. The logon and the readiness check both give
// 0, yet the two calls together show only one message.
TEST(LogonMailbox, SessionCannotBeCreated)
{
    Fixture f;
    f.calls.Set([](const CallRecord& call) {
        if (call.object == QStringLiteral("Redemption.RDOSession"))
            throw DispatchFailure(REGDB_E_CLASSNOTREG);
    });
    EXPECT_EQ(f.handler.LogonMailbox(), 0);
    EXPECT_EQ(f.handler.CheckOutlookReady(), 0);
    EXPECT_EQ(f.messages.Texts(),
              QStringList{QStringLiteral("Please make sure Outlook is installed and configured properly.")});
}

// A handler given no options asks with the "Choose Profile..." dialog itself.
TEST(LogonMailbox, WithoutOptionsTheChooserIsTheDialog)
{
    // A second handler with only a message option, so its chooser is the real dialog. `f` supplies
    // the system root, the state and the message script.
    Fixture f;
    CZorlaOutlookHandler handler{&f.state, {.showMessage = f.messages.Handler()}};
    MemoryStore::Register(QStringLiteral("work"), QByteArray(R"json({"folders": [{"name": "Inbox"}]})json"));
    ASSERT_TRUE(ProfileStore::Add(MailProfile{QStringLiteral("Work"), {QStringLiteral("memory:work")}, {}}));
    QStringList offered;
    // The dialog's exec blocks this thread, so a timer polls every 10 ms for it, answers once, and
    // then stops.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CDlgProfileName*>(QApplication::activeModalWidget());
        // Until the dialog opens, the active modal widget is null or another widget, so the timer
        // keeps polling.
        if (dialog == nullptr)
            return;
        answer.stop();
        for (int i = 0; i < dialog->m_cboProfiles->count(); ++i)
            offered << dialog->m_cboProfiles->itemText(i);
        dialog->m_cboProfiles->setEditText(QStringLiteral("Work"));
        // Clicking OK with "Work" typed ends exec and lets the logon go on with that name.
        dialog->m_btnOK->click();
    });
    answer.start();
    // The dialog's answer logs on, remembers the profile and opens the store.
    EXPECT_EQ(handler.LogonMailbox(), 1);
    EXPECT_EQ(offered, QStringList{QStringLiteral("Work")});
    EXPECT_EQ(handler.Profile(), QStringLiteral("Work"));
    EXPECT_FALSE(handler.Store().IsEmpty());
    // The session is closed before the memory store it opened is removed.
    handler.CloseSession();
    MemoryStore::Unregister(QStringLiteral("work"));
}

// The names are listed without regard to case, the box starts with no text, and OK returns what
// was typed even when it is no listed name.
TEST(ProfileChooserDialog, OkTakesTheEditText)
{
    const QStringList names{QStringLiteral("b"), QStringLiteral("Zebra"), QStringLiteral("a"), QStringLiteral("apple"),
                            QStringLiteral("Apple")};
    CDlgProfileName dialog;
    // The dialog reads the names through this pointer, so `names` must outlive exec.
    dialog.m_pProfileNames = &names;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose Profile..."));
    // Runs once exec's event loop has started, when the box is already filled.
    QTimer::singleShot(0, &dialog, [&] {
        // Sorted as a sorted combo box sorts, without regard to case (#23: "Zebra" came first).
        QStringList shown;
        for (int i = 0; i < dialog.m_cboProfiles->count(); ++i)
            shown << dialog.m_cboProfiles->itemText(i);
        // Five names in the order a, Apple, apple, b, Zebra: upper-case letters do not sort ahead
        // of lower-case ones.
        EXPECT_EQ(shown, (QStringList{QStringLiteral("a"), QStringLiteral("Apple"), QStringLiteral("apple"),
                                      QStringLiteral("b"), QStringLiteral("Zebra")}));
        // No name is preselected.
        EXPECT_EQ(dialog.m_cboProfiles->currentText(), QString());
        dialog.m_cboProfiles->setEditText(QStringLiteral("typed"));
        dialog.m_btnOK->click();
    });
    // OK makes exec return Accepted, and GetProfileName gives the typed text.
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetProfileName(), QStringLiteral("typed"));
}

// The readiness check.
TEST(CheckOutlookReady, VersionAndRunningProcess)
{
    // A copy of /bin/sleep under the name outlook.exe gives a running process with the name the
    // check looks for.
    QTemporaryDir dir;
    const QString fake = dir.filePath(QStringLiteral("outlook.exe"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), fake));
    struct Case {
        const char* name;
        const char* version;
        bool running;
        int result;
        QStringList messages;
    };
    const Case cases[] = {
        {.name = "default version", .version = nullptr, .running = false, .result = 1, .messages = {}},
        {.name = "12.0 needs no process", .version = "12.0.6", .running = false, .result = 1, .messages = {}},
        {.name = "11.0 with outlook.exe running", .version = "11.0.8169", .running = true, .result = 1, .messages = {}},
        {.name = "11.0 without it",
         .version = "11.0.8169",
         .running = false,
         .result = 0,
         .messages = {QStringLiteral("Please Open your Outlook and then click on PDF Toolbar")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (c.version != nullptr)
            qputenv("PAGEVANE_MAIL_CLIENT_VERSION", c.version);
        QProcess process;
        if (c.running) {
            // Sleeps 30 seconds, long enough to outlive the check; it is killed after the check.
            process.start(fake, {QStringLiteral("30")});
            ASSERT_TRUE(process.waitForStarted());
        }
        // A version 11.0 needs the process running; 12.0 and the default pass without it.
        EXPECT_EQ(f.handler.CheckOutlookReady(), c.result);
        EXPECT_EQ(f.handler.OutlookVersion(), c.version ? QString::fromLatin1(c.version) : QStringLiteral("16.0.0.0"));
        EXPECT_EQ(f.messages.Texts(), c.messages);
        if (c.running) {
            process.kill();
            process.waitForFinished();
        }
        // Unset so the next case sees the default version.
        qunsetenv("PAGEVANE_MAIL_CLIENT_VERSION");
    }
}

// Passes if a damaged copy of a real sample is either refused with one message or walked fully
// without a crash.
TEST(OpenPstFile, ScrambledStoreIsWalkedWithoutACrash)
{
    Fixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scrambled.pst"));
    ASSERT_TRUE(QFile::copy(testing_support::TestDataPath(QStringLiteral("pst/support.pst")), path));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Overwrites 0x400 bytes at every 0x3000 from 0x4400 on: 0x4400, 0x7400, 0xA400, and so on
        // while below the file's size.
        for (qint64 offset = 0x4400; offset < file.size(); offset += 0x3000) {
            file.seek(offset);
            file.write(QByteArray(0x400, '\x5A'));
        }
    }
    // A refusal is accepted when it comes with exactly one message.
    if (f.handler.OpenPstFile(path) == 0) {
        ASSERT_EQ(f.messages.Texts().size(), 1);
        return;
    }
    FakeTree tree;
    // The root item under which FillFolderTree adds the store's folders.
    const HTREEITEM root = tree.InsertItem(QStringLiteral("store"), 0, 0, TVI_NONE);
    f.handler.FillFolderTree(&tree, root);
    // For each line, the first '|'-separated field is the folder's path. It is selected with a
    // trailing backslash, its items are listed, and every item's preview is saved; the results are
    // ignored.
    for (const QString& line : tree.Lines(root)) {
        COleDispatchDriver folder;
        f.handler.SelectFolderByPath(line.section(QLatin1Char('|'), 0, 0) + QLatin1Char('\\'), folder);
        FakeList list;
        f.handler.FillItemList(folder, &list, line.section(QLatin1Char('|'), 0, 0));
        for (int row = 0; row < list.GetItemCount(); ++row)
            f.handler.SaveItemPreview(list.GetItemText(row, ColEntryID));
    }
    // Reached only if nothing crashed; the count of folders walked is logged.
    SUCCEED() << "walked " << tree.Count() << " folders";
}
