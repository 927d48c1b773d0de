// The mail library's objects over a real PST file: lookups by EntryID, attachments, absent
// properties, closing, and the session's logon through the profile store.
#include "common/TestSupport.h"

#include "platform/dispatch/COleDispatchDriver.h"
#include "platform/dispatch/COleDispatchException.h"
#include "platform/mailapi/ProfileStore.h"
#include "platform/mailapi/MailLibrary.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::mailapi::MailProfile;
using platform::mailapi::ProfileStore;

namespace {

// Short wrappers so the argument lists of InvokeHelper read as plain values; each returns the
// Variant built by the named factory.
Variant Text(const QString& t)
{
    return Variant::FromText(t);
}
Variant Int(int v)
{
    return Variant::FromInt(v);
}

// A session logged on to a profile whose mailbox is `pst`; hands back its default store.
COleDispatchDriver OpenMailbox(COleDispatchDriver& session, const QString& pst)
{
    const platform::mailapi::MailLibrary library;  // its objects keep what they need of it
    // Registers the profile under the name that the logon call below passes as its text argument,
    // so the two names must match for the session to reach `pst`. Each test here calls this once.
    ProfileStore::Add(MailProfile{QStringLiteral("Mailbox"), {pst}, {}});
    // `session` is the caller's driver, filled here by reference, so the session stays alive in
    // the caller after this returns and its properties can be read there.
    session.CreateDispatch(library.Factory(), QStringLiteral("Redemption.RDOSession"));
    // Logs on with the profile name and the five integer arguments as given; the first test checks
    // afterwards that the session reports being logged on under this name.
    session.InvokeHelper(4, DISPATCH_METHOD, VT_EMPTY, nullptr,
                         {Text(QStringLiteral("Mailbox")), Int(0), Int(0), Int(1), Int(0), Int(0)});
    COleDispatchDriver stores;
    // The store is reached in two steps: the session's property 6 gives a collection, and that
    // collection's property 4 gives the store handed back.
    session.GetProperty(6, VT_DISPATCH, &stores);
    COleDispatchDriver store;
    stores.GetProperty(4, VT_DISPATCH, &store);
    return store;
}

// Finds the direct subfolder of `folder` called `name` by walking its folders collection: call 5
// gives the first child, call 7 the next, and an empty driver ends the walk. The name is compared
// exactly, case included, and the first match is returned; when none matches, or there are no
// subfolders, the result is an empty driver.
COleDispatchDriver Child(COleDispatchDriver& folder, const QString& name)
{
    COleDispatchDriver folders;
    folder.GetProperty(18, VT_DISPATCH, &folders);
    COleDispatchDriver child;
    folders.InvokeHelper(5, DISPATCH_METHOD, VT_DISPATCH, &child);
    while (!child.IsEmpty()) {
        QString childName;
        child.GetProperty(0, VT_BSTR, &childName);
        if (childName == name)
            return child;
        folders.InvokeHelper(7, DISPATCH_METHOD, VT_DISPATCH, &child);
    }
    return {};
}

// The item at `position` in the folder's items collection, as call 9 returns it; the first test
// pairs position 6 with pffexport's Message00006 folder.
COleDispatchDriver ItemAt(COleDispatchDriver& folder, int position)
{
    COleDispatchDriver items;
    folder.GetProperty(17, VT_DISPATCH, &items);
    COleDispatchDriver item;
    items.InvokeHelper(9, DISPATCH_METHOD, VT_DISPATCH, &item, {Int(position)});
    return item;
}

}  // namespace

TEST(PffObjects, LookupAttachmentsAndClose)
{
    // Declared first, so it is destroyed last, after the session, the store and every object taken
    // from them.
    testing_support::TempSystemRoot root;
    const QString pst = testing_support::TestDataPath(QStringLiteral("pst/support.pst"));
    COleDispatchDriver session;
    COleDispatchDriver store = OpenMailbox(session, pst);
    ASSERT_FALSE(store.IsEmpty());
    BOOL loggedOn = 0;
    session.GetProperty(2, VT_BOOL, &loggedOn);
    // The logon must have taken effect: the session reports 1 here and 0 after the logoff call at
    // the end.
    EXPECT_EQ(loggedOn, 1);
    QString profile;
    session.GetProperty(1, VT_BSTR, &profile);
    EXPECT_EQ(profile, QStringLiteral("Mailbox"));

    COleDispatchDriver top;
    store.GetProperty(104, VT_DISPATCH, &top);
    COleDispatchDriver sent = Child(top, QStringLiteral("Sent Messages"));
    ASSERT_FALSE(sent.IsEmpty());
    COleDispatchDriver item = ItemAt(sent, 6);
    QString entryId;
    QString subject;
    item.GetProperty(201, VT_BSTR, &entryId);
    item.GetProperty(0, VT_BSTR, &subject);

    // The EntryID finds the same item again; other texts are refused.
    COleDispatchDriver again;
    // The EntryID text read above is passed back with the integer 16 as given; the subject of the
    // returned item is the check that it is the same message.
    store.InvokeHelper(7, DISPATCH_METHOD, VT_DISPATCH, &again, {Text(entryId), Int(16)});
    QString againSubject;
    again.GetProperty(0, VT_BSTR, &againSubject);
    EXPECT_EQ(againSubject, subject);
    // Four texts that must all be refused with COleDispatchException: an empty one, a short one,
    // the valid EntryID with its first eight characters overwritten, and its first 40 characters
    // followed by a different ending. The streamed text names the case that failed.
    for (const QString& bad :
         {QString(), QStringLiteral("1234"), QString(entryId).replace(0, 8, QStringLiteral("FFFFFFFF")),
          entryId.left(40) + QStringLiteral("22010000")}) {
        COleDispatchDriver none;
        EXPECT_THROW(store.InvokeHelper(7, DISPATCH_METHOD, VT_DISPATCH, &none, {Text(bad), Int(16)}),
                     COleDispatchException)
            << bad.toStdString();
    }

    // The attachment is saved byte for byte as pffexport writes it.
    QTemporaryDir out;
    QProcess pffexport;
    pffexport.setWorkingDirectory(out.path());
    // Exports the same PST with pffexport into the temporary folder; with `-t x` its output lands
    // under `x.export`, where the path below starts.
    pffexport.start(QStringLiteral("pffexport"),
                    {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("x"), pst});
    // Waits at most 60,000 ms, one minute, before the test gives up.
    ASSERT_TRUE(pffexport.waitForFinished(60000));
    const QDir exported(out.path()
                        + QStringLiteral("/x.export/Top of Personal Folders/Sent Messages/Message00006/Attachments"));
    // Sorted by name, since the loop pairs the n-th file with the n-th attachment of the walk; the
    // names must sort in the order the attachments come.
    const QStringList files = exported.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2);
    COleDispatchDriver attachments;
    item.GetProperty(73, VT_DISPATCH, &attachments);
    int count = 0;
    // The attachments collection must report the same two attachments that pffexport wrote.
    attachments.GetProperty(80, VT_I4, &count);
    EXPECT_EQ(count, 2);
    COleDispatchDriver attachment;
    // Starts the walk over the attachments; the call at the loop's end moves to the next one, and
    // once both are done it leaves the driver empty, as checked after the loop.
    attachments.InvokeHelper(0x6002000B, DISPATCH_METHOD, VT_DISPATCH, &attachment);
    for (const QString& file : files) {
        ASSERT_FALSE(attachment.IsEmpty());
        QString name;
        attachment.GetProperty(104, VT_BSTR, &name);
        // pffexport writes "@" as "_".
        EXPECT_TRUE(file.endsWith(QString(name).replace(QLatin1Char('@'), QLatin1Char('_'))))
            << file.toStdString() << " / " << name.toStdString();
        // The same path is used for every attachment, each save writing it before it is compared.
        const QString saved = out.filePath(QStringLiteral("saved.bin"));
        attachment.InvokeHelper(11, DISPATCH_METHOD, VT_EMPTY, nullptr, {Text(saved)});
        QFile a(saved);
        QFile b(exported.filePath(file));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        EXPECT_EQ(a.readAll(), b.readAll());
        attachments.InvokeHelper(0x6002000D, DISPATCH_METHOD, VT_DISPATCH, &attachment);
    }
    EXPECT_TRUE(attachment.IsEmpty());

    // An item without an RTF body gives "".
    QString rtf = QStringLiteral("preset");
    item.GetProperty(69, VT_BSTR, &rtf);
    EXPECT_EQ(rtf, QString());

    // After the close call every object of the store fails, without a crash.
    store.InvokeHelper(6, DISPATCH_METHOD, VT_EMPTY, nullptr);
    EXPECT_THROW(item.GetProperty(0, VT_BSTR, &subject), COleDispatchException);
    EXPECT_THROW(sent.GetProperty(0, VT_BSTR, &subject), COleDispatchException);
    // The session is logged off last, and its logged-on property turns to 0.
    session.InvokeHelper(18, DISPATCH_METHOD, VT_EMPTY, nullptr);
    session.GetProperty(2, VT_BOOL, &loggedOn);
    EXPECT_EQ(loggedOn, 0);
}

TEST(PffObjects, AddedFoldersStayInMemory)
{
    testing_support::TempSystemRoot root;
    QTemporaryDir dir;
    // Works on a copy in a temporary folder so the sample file is never touched and the copy's
    // hash can be compared after the change.
    const QString pst = dir.filePath(QStringLiteral("copy.pst"));
    ASSERT_TRUE(QFile::copy(testing_support::TestDataPath(QStringLiteral("pst/support.pst")), pst));
    // SHA-256 of the copy's whole contents, taken before the session opens it and again at the
    // end.
    auto hash = [&] {
        QFile f(pst);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray before = hash();
    COleDispatchDriver session;
    COleDispatchDriver store = OpenMailbox(session, pst);
    COleDispatchDriver top;
    store.GetProperty(104, VT_DISPATCH, &top);
    COleDispatchDriver folders;
    top.GetProperty(18, VT_DISPATCH, &folders);
    int countBefore = 0;
    folders.GetProperty(1, VT_I4, &countBefore);
    COleDispatchDriver added;
    // Adds a subfolder named New one of class IPF.NOTE through the folders collection taken above.
    folders.InvokeHelper(4, DISPATCH_METHOD, VT_DISPATCH, &added,
                         {Text(QStringLiteral("New one")), Text(QStringLiteral("IPF.NOTE"))});
    COleDispatchDriver reread;
    // The collection is taken from `top` again, so the check covers a fresh view of the subfolders
    // and not only the collection the folder was added through.
    top.GetProperty(18, VT_DISPATCH, &reread);
    int countAfter = 0;
    reread.GetProperty(1, VT_I4, &countAfter);
    EXPECT_EQ(countAfter, countBefore + 1);
    // The added folder is also found by name through a new walk of the subfolders.
    EXPECT_FALSE(Child(top, QStringLiteral("New one")).IsEmpty());
    EXPECT_EQ(hash(), before) << "the store file is never written";
}

namespace {

// Regression: libpff gives an attachment's embedded item out once per attachment handle, so the
// second save of an attached mail item failed with "The attached item cannot be read.".
TEST(PffObjects, AttachedItemSavesTwiceAsMht)
{
    testing_support::TempSystemRoot root;
    COleDispatchDriver session;
    // Opens a different sample; the first attachment of the Calendar's item 1 is an attached item
    // whose name ends in .mht.
    COleDispatchDriver store = OpenMailbox(session, testing_support::TestDataPath(QStringLiteral("pst/dist-list.pst")));
    COleDispatchDriver rootFolder;
    store.GetProperty(104, VT_DISPATCH, &rootFolder);
    COleDispatchDriver calendar = Child(rootFolder, QStringLiteral("Calendar"));
    ASSERT_FALSE(calendar.IsEmpty());
    COleDispatchDriver item = ItemAt(calendar, 1);
    COleDispatchDriver attachments;
    item.GetProperty(73, VT_DISPATCH, &attachments);
    COleDispatchDriver attachment;
    attachments.InvokeHelper(0x6002000B, DISPATCH_METHOD, VT_DISPATCH, &attachment);
    ASSERT_FALSE(attachment.IsEmpty());
    QString name;
    attachment.GetProperty(104, VT_BSTR, &name);
    EXPECT_TRUE(name.endsWith(QStringLiteral(".mht"))) << name.toStdString();
    QTemporaryDir out;
    // Saves the same attachment object twice, to two files; both must open and hold a
    // multipart/related document, so the second save works as well as the first.
    for (const QString& file : {QStringLiteral("first.mht"), QStringLiteral("second.mht")}) {
        attachment.InvokeHelper(11, DISPATCH_METHOD, VT_EMPTY, nullptr, {Text(out.filePath(file))});
        QFile saved(out.filePath(file));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << file.toStdString();
        EXPECT_TRUE(saved.readAll().contains("multipart/related"));
    }
}

}  // namespace
