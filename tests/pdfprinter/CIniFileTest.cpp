// The settings file: parsing rules, byte-exact saves, exclusive opens and failure messages.
#include "pdfprinter/CFileException.h"
#include "pdfprinter/CIniFile.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The one text every failed open in these tests is expected to show, whatever the cause (a missing
// file, a folder, a path below a regular file, a lock held elsewhere); the checks compare whole
// strings, so a change of wording must be made here as well.
const QString kMissing = QStringLiteral("Missing configuration setting file please re-install the software.");

// Gives each test a fresh temporary folder and a message recorder; every CIniFile gets the
// recorder's handler, so Texts() and Shown() list the message boxes the object asked for.
class IniFixture : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    // WriteOnly truncates, so the file holds exactly these bytes. The QFile closes when the
    // function returns, before the caller opens the path. With the default name, successive calls
    // in a loop overwrite the same file "cfg".
    QString Write(const QByteArray& bytes, const QString& name = QStringLiteral("cfg")) const
    {
        QFile file(PathOf(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // Returns "<unreadable>" rather than an empty array when the file can't be opened, so a
    // missing file never passes as an expected empty content.
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    QTemporaryDir m_dir;
    testing_support::MessageScript m_messages{testing_support::MessageScript::Reach::HandedOnly};
};

// The parsed content in one line: "[name]key=value|key=value" per section.
std::string Dump(const CIniFile& ini)
{
    // Sections come in the object's order, each "[name]" followed directly by its keys joined with
    // '|', with nothing between sections; e.g. Main{A=1,B=2} and Other{} give
    // "[Main]A=1|B=2[Other]".
    QString out;
    for (const auto& section : ini.Sections()) {
        out += QLatin1Char('[') + section->GetName() + QLatin1Char(']');
        QStringList keys;
        for (const auto& key : section->Keys())
            keys << key->GetName() + QLatin1Char('=') + key->GetValue();
        out += keys.join(QLatin1Char('|'));
    }
    // toStdString gives UTF-8, so the Latin-1 case expects "caf" followed by the two UTF-8 bytes
    // of e acute.
    return out.toStdString();
}

// One parse case: the raw bytes put in the file and the Dump expected after loading it read-only.
struct LoadCase {
    const char* name;
    QByteArray file;
    std::string parsed;
};

// Sections and keys merge by name without regard to ASCII case. The first spelling and position
// survive and a later value wins: A=1, B=2, a=3 gives "A=3|B=2". A CR before the LF is dropped; a
// lone LF also ends a line.
const LoadCase kLoadCases[] = {
    {.name = "empty file", .file = "", .parsed = ""},
    {.name = "blank lines only", .file = "\r\n  \r\n\t\n", .parsed = ""},
    {.name = "section name trimmed", .file = "[ Main ]\r\n", .parsed = "[Main]"},
    {.name = "empty section name", .file = "[]\r\n", .parsed = "[]"},
    {.name = "bracket inside the name", .file = "[a]b]\r\n", .parsed = "[a]b]"},
    {.name = "text after the bracket is ignored", .file = "[Main]\r\n[a] x\r\nk=v\r\n", .parsed = "[Main]k=v"},
    // NOTE: the blank right after "=" stays part of the value; the trailing blanks go.
    {.name = "blanks around name and value",
     .file = "[Main]\r\n  GsPath = C:\\gs\\bin\\gsdll32.dll  \r\n",
     .parsed = "[Main]GsPath= C:\\gs\\bin\\gsdll32.dll"},
    {.name = "later equals signs belong to the value", .file = "[s]\r\na=b=c\r\n", .parsed = "[s]a=b=c"},
    {.name = "line starting with equals is ignored", .file = "[s]\r\n=x\r\n", .parsed = "[s]"},
    {.name = "line without equals is ignored", .file = "[s]\r\njust text\r\n", .parsed = "[s]"},
    {.name = "same section twice is one section",
     .file = "[Main]\r\nA=1\r\n[Other]\r\n[MAIN]\r\nB=2\r\n",
     .parsed = "[Main]A=1|B=2[Other]"},
    {.name = "key twice keeps first position and last value",
     .file = "[s]\r\nA=1\r\nB=2\r\na=3\r\n",
     .parsed = "[s]A=3|B=2"},
    {.name = "lone LF ends lines", .file = "[s]\nA=1\nB=2", .parsed = "[s]A=1|B=2"},
    {.name = "bytes above 0x7F are Latin-1", .file = "[s]\r\nname=caf\xE9\r\n", .parsed = "[s]name=caf\xC3\xA9"},
};

// The CIniFile is local to each iteration, so it is gone before the next Write replaces "cfg".
// ASSERT_TRUE stops the whole loop at the first file that fails to open, since a Dump of a closed
// object would prove nothing.
TEST_F(IniFixture, LoadCases)
{
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.name);
        CIniFile ini(Write(c.file), m_messages.Handler());
        ASSERT_TRUE(ini.IsOpen());
        EXPECT_EQ(Dump(ini), c.parsed);
    }
    // Even odd input such as empty names or stray lines must load without any message.
    EXPECT_TRUE(m_messages.Texts().isEmpty());
}

// FindSection trims blanks and tabs from the name it is given and folds only A-Z, so the section
// whose name starts with a capital E acute is found only through that same capital.
TEST_F(IniFixture, LookupIgnoresCaseOfAsciiLettersOnly)
{
    CIniFile ini(Write("[Main]\r\nGsPath=x\r\n[\xC9t\xE9]\r\n"), m_messages.Handler());
    ASSERT_NE(ini.FindSection(QStringLiteral("main")), nullptr);
    EXPECT_EQ(ini.FindSection(QStringLiteral(" MAIN\t")), ini.FindSection(QStringLiteral("Main")));
    EXPECT_EQ(ini.FindSection(QStringLiteral("Other")), nullptr);
    // Only A-Z fold: "é" and "É" differ.
    EXPECT_EQ(ini.FindSection(QString::fromUtf8("\xC3\xA9T\xC3\xA9")), nullptr);
    EXPECT_NE(ini.FindSection(QString::fromUtf8("\xC3\x89T\xC3\xA9")), nullptr);

    // GetKeyValue gives a null QString for a key that doesn't exist, and FindKey returns nullptr
    // without creating the key, whereas GetKey creates it (see the next test).
    CIniFile::CIniSection* main = ini.FindSection(QStringLiteral("MAIN"));
    EXPECT_EQ(main->GetKeyValue(QStringLiteral("gspath")), QStringLiteral("x"));
    EXPECT_EQ(main->GetKeyValue(QStringLiteral("missing")), QString());
    EXPECT_EQ(main->FindKey(QStringLiteral("missing")), nullptr);
}

// GetSection creates a missing section with its name trimmed and returns the existing one for any
// ASCII-case spelling. SetName refuses a name taken by another section but accepts its own name in
// another case, so two sections never match the same lookup.
TEST_F(IniFixture, RenamingRefusesATakenName)
{
    CIniFile ini(m_messages.Handler());
    CIniFile::CIniSection* a = ini.GetSection(QStringLiteral("A"));
    CIniFile::CIniSection* b = ini.GetSection(QStringLiteral(" B "));
    EXPECT_EQ(b->GetName(), QStringLiteral("B"));
    EXPECT_EQ(ini.GetSection(QStringLiteral("b")), b);
    EXPECT_FALSE(b->SetName(QStringLiteral("a")));
    EXPECT_EQ(b->GetName(), QStringLiteral("B"));
    EXPECT_TRUE(a->SetName(QStringLiteral(" a ")));  // its own name, other case
    EXPECT_EQ(a->GetName(), QStringLiteral("a"));

    // Keys keep the same rule inside a section. After the refused rename, X keeps its name and its
    // empty value, and the section still has exactly two keys.
    CIniFile::CIniSection::CIniKey* x = a->GetKey(QStringLiteral("X"));
    a->GetKey(QStringLiteral("Y"));
    EXPECT_FALSE(x->SetName(QStringLiteral("y")));
    EXPECT_EQ(x->GetName(), QStringLiteral("X"));
    EXPECT_EQ(x->GetValue(), QString());
    EXPECT_EQ(a->Keys().size(), 2u);
}

// One save case: the content of the file when it is opened read-write, the edits made, and the
// exact bytes expected after Save().
struct SaveCase {
    const char* name;
    QByteArray before;                      // content of the file when opened
    std::function<void(CIniFile&)> change;  // what the test does before saving
    QByteArray after;
};

// Save writes CRLF line ends, a bracket line for every section even without keys, "key=" for an
// empty value, no comment or blank lines, merged duplicates with their last value, and one Latin-1
// byte per character. No sections at all gives zero bytes.
const SaveCase kSaveCases[] = {
    {.name = "no sections gives an empty file",
     .before = "[old]\r\nk=v\r\n",
     .change = [](CIniFile& ini) { ini.RemoveAll(); },
     .after = ""},
    {.name = "two keys, one empty",
     .before = "",
     .change =
         [](CIniFile& ini) {
             // B is created by GetKey alone, without SetValue, and so it is saved as "B=".
             CIniFile::CIniSection* main = ini.GetSection(QStringLiteral("Main"));
             main->GetKey(QStringLiteral("A"))->SetValue(QStringLiteral("1"));
             main->GetKey(QStringLiteral("B"));
         },
     .after = "[Main]\r\nA=1\r\nB=\r\n"},
    {.name = "section without keys keeps its bracket line",
     .before = "",
     .change =
         [](CIniFile& ini) {
             // GetSection alone makes a section that Save writes out.
             ini.GetSection(QStringLiteral("Empty"));
             ini.GetSection(QStringLiteral("S"))->GetKey(QStringLiteral("k"))->SetValue(QStringLiteral("v"));
         },
     .after = "[Empty]\r\n[S]\r\nk=v\r\n"},
    {.name = "loaded file is written in normal form",
     .before = "\n [ Main ] \n  A = x \n\n; note\n[main]\nA=y\n",
     .change = [](CIniFile&) {},
     .after = "[Main]\r\nA=y\r\n"},
    {.name = "e acute is one byte",
     .before = "",
     .change =
         [](CIniFile& ini) {
             // The UTF-8 input becomes a QString and is written as a single Latin-1 byte, not as
             // the two UTF-8 bytes.
             ini.GetSection(QStringLiteral("S"))
                 ->GetKey(QStringLiteral("k"))
                 ->SetValue(QString::fromUtf8("caf\xC3\xA9"));
         },
     .after = "[S]\r\nk=caf\xE9\r\n"},
};

// One object opens, changes and saves each file and must still be open afterwards. The scope ends
// it before the bytes are read back, and since destruction never saves, what is compared comes
// from Save() alone.
TEST_F(IniFixture, SaveCases)
{
    for (const SaveCase& c : kSaveCases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(c.before);
        {
            CIniFile ini(m_messages.Handler());
            ini.OpenReadWrite(path);
            ASSERT_TRUE(ini.IsOpen());
            c.change(ini);
            ini.Save();
            EXPECT_TRUE(ini.IsOpen());
        }
        EXPECT_EQ(Read(path), c.after);
    }
    EXPECT_TRUE(m_messages.Texts().isEmpty());
}

// Create gives an empty read-write object for the path. Every accented letter of the value lies in
// Latin-1, so saving and reloading through a new read-only object returns the identical QString.
TEST_F(IniFixture, LatinOneValueRoundTrips)
{
    const QString value = QString::fromUtf8("/home/j\xC3\xA9r\xC3\xB4me/gs");
    const QString path = PathOf(QStringLiteral("cfg"));
    {
        CIniFile ini(m_messages.Handler());
        ini.Create(path);
        ini.GetSection(QStringLiteral("Dorvak_PS_Printer"))->GetKey(QStringLiteral("GsPath"))->SetValue(value);
        ini.Save();
    }
    CIniFile back(path, m_messages.Handler());
    ASSERT_TRUE(back.IsOpen());
    EXPECT_EQ(back.FindSection(QStringLiteral("Dorvak_PS_Printer"))->GetKeyValue(QStringLiteral("GsPath")), value);
}

TEST_F(IniFixture, ValueAboveLatinOneFailsAndKeepsTheOldFile)
{
    const QByteArray before = "[Main]\r\nGsPath=/usr/lib/libgs.so.10\r\n";
    const QString path = Write(before);
    CIniFile ini(m_messages.Handler());
    ini.OpenReadWrite(path);
    ini.GetSection(QStringLiteral("Main"))
        ->GetKey(QStringLiteral("Price"))
        ->SetValue(QString::fromUtf8("5 \xE2\x82\xAC"));  // U+20AC
    // A character above Latin-1 has no single byte, so Save throws before the file changes.
    EXPECT_THROW(ini.Save(), CFileException);
    EXPECT_EQ(Read(path), before);
    EXPECT_TRUE(ini.IsOpen());
    // The failed save leaves only "cfg" in the folder, counting hidden files, so no partly written
    // file stays beside it.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("cfg")});  // no left-over file beside it

    // The edit in memory survived the failure. Once the value is plain "5", the next Save adds
    // Price after GsPath.
    ini.GetSection(QStringLiteral("Main"))->GetKey(QStringLiteral("Price"))->SetValue(QStringLiteral("5"));
    ini.Save();
    EXPECT_EQ(Read(path), QByteArray("[Main]\r\nGsPath=/usr/lib/libgs.so.10\r\nPrice=5\r\n"));
}

// The path constructor opens read-only. On such an object, Save() and Save(path) must write
// nothing and must not throw, even after a section was added in memory: the original bytes stay
// and the copy is never made.
TEST_F(IniFixture, ReadOnlyObjectsNeverWrite)
{
    const QByteArray before = "[ Main ]\n A = 1 \n";
    const QString path = Write(before);
    CIniFile byConstructor(path, m_messages.Handler());
    ASSERT_TRUE(byConstructor.IsOpen());
    EXPECT_TRUE(byConstructor.IsReadOnly());
    byConstructor.GetSection(QStringLiteral("New"));
    byConstructor.Save();
    byConstructor.Save(PathOf(QStringLiteral("copy")));
    EXPECT_EQ(Read(path), before);
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("copy"))));
}

// A key line with no section above it makes the open fail. The object stays closed and empty,
// exactly one message is shown, and the file's bytes are untouched. The Create afterwards succeeds
// on the same path, so the failed open did not keep holding it.
TEST_F(IniFixture, KeyBeforeAnySectionClosesWithItsMessage)
{
    struct Case {
        const char* name;
        QByteArray file;
    };
    const Case cases[] = {
        {.name = "first line is a key", .file = "GsPath=x\r\n[Main]\r\nA=1\r\n"},
        // NOTE: a byte-order mark spoils the first section line, so the key after it has no section.
        {.name = "byte-order mark before the section", .file = "\xEF\xBB\xBF[Main]\r\nA=1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that the count of one message refers to this case only.
        m_messages.Clear();
        const QString path = Write(c.file);
        CIniFile ini(m_messages.Handler());
        ini.OpenReadWrite(path);
        EXPECT_FALSE(ini.IsOpen());
        EXPECT_TRUE(ini.Sections().empty());
        ASSERT_EQ(m_messages.Shown().size(), 1u);
        EXPECT_EQ(m_messages.Shown()[0].text, QStringLiteral("Key could not be created"));
        EXPECT_EQ(m_messages.Shown()[0].flags, platform::MB_OK | platform::MB_ICONHAND);
        EXPECT_EQ(Read(path), c.file);
        // The file is free again.
        CIniFile again(m_messages.Handler());
        again.Create(path);
        EXPECT_TRUE(again.IsOpen());
    }
}

// Called directly, Load() throws CFileException with the message text instead of showing it, and
// it leaves the object closed. OpenReadWrite, in the test above, is the one that shows the box.
TEST_F(IniFixture, LoadCalledDirectlyRaisesAndCloses)
{
    const QString path = PathOf(QStringLiteral("cfg"));
    CIniFile ini(m_messages.Handler());
    ini.Create(path);
    ASSERT_TRUE(ini.IsOpen());
    // Someone writes a stray key into the (empty) file behind the object's back.
    QFile other(path);
    // A plain QFile ignores the object's hold and can append while the object has the file open.
    ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Append));
    other.write("stray=1\n");
    other.close();
    try {
        ini.Load();
        FAIL() << "a key without a section was loaded";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.ErrorMessage(), QStringLiteral("Key could not be created"));
    }
    EXPECT_FALSE(ini.IsOpen());
    EXPECT_TRUE(m_messages.Texts().isEmpty());  // the caller decides what to show
}

// The path constructor, OpenReadWrite and OpenReadOnly each fail alike for a missing path, a
// folder and a path below a regular file. Each object stays closed and shows kMissing with OK and
// the hand icon, three messages per case.
TEST_F(IniFixture, FailedOpensShowTheMessageAndStayClosed)
{
    const QString folder = PathOf(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        const char* name;
        QString path;
    };
    const Case cases[] = {
        {.name = "missing file", .path = PathOf(QStringLiteral("nothing"))},
        {.name = "a folder", .path = folder},
        {.name = "below a regular file", .path = Write("x", QStringLiteral("plain")) + QStringLiteral("/cfg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.Clear();
        CIniFile byConstructor(c.path, m_messages.Handler());
        CIniFile readWrite(m_messages.Handler());
        readWrite.OpenReadWrite(c.path);
        CIniFile readOnly(m_messages.Handler());
        readOnly.OpenReadOnly(c.path);
        EXPECT_FALSE(byConstructor.IsOpen());
        EXPECT_FALSE(readWrite.IsOpen());
        EXPECT_FALSE(readOnly.IsOpen());
        ASSERT_EQ(m_messages.Shown().size(), 3u);
        for (const auto& shown : m_messages.Shown()) {
            EXPECT_EQ(shown.text, kMissing);
            EXPECT_EQ(shown.flags, platform::MB_OK | platform::MB_ICONHAND);
        }
    }
    // None of the opens creates a file that is missing.
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("nothing"))));
}

// Unlike the opens, Create throws and shows nothing. Over a folder the OS error is EISDIR and the
// exception carries the path; below a regular file the cause is badPath with ENOTDIR.
TEST_F(IniFixture, CreateFailuresRaiseFileExceptions)
{
    const QString folder = PathOf(QStringLiteral("cfg-folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString underFile = Write("x", QStringLiteral("plain")) + QStringLiteral("/cfg");
    CIniFile ini(m_messages.Handler());
    try {
        ini.Create(folder);
        FAIL() << "a folder was created over";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_lOsError, EISDIR);
        EXPECT_EQ(error.m_strFileName, folder);
    }
    try {
        ini.Create(underFile);
        FAIL() << "a file was created below a file";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_cause, CFileException::badPath);
        EXPECT_EQ(error.m_lOsError, ENOTDIR);
    }
    EXPECT_FALSE(ini.IsOpen());
    EXPECT_TRUE(m_messages.Texts().isEmpty());
}

// Create on an existing file empties it at once, before any Save, and starts read-write with no
// sections.
TEST_F(IniFixture, CreateEmptiesAnExistingFile)
{
    const QString path = Write("[s]\r\nA=1\r\n");
    CIniFile ini(m_messages.Handler());
    ini.Create(path);
    EXPECT_TRUE(ini.IsOpen());
    EXPECT_FALSE(ini.IsReadOnly());
    EXPECT_TRUE(ini.Sections().empty());
    EXPECT_EQ(Read(path), QByteArray());
}

// While one object holds the file, another open fails with kMissing, Create throws without
// truncating it, and another object's Save(path) throws sharingViolation.
TEST_F(IniFixture, OpensAreExclusive)
{
    const QByteArray content = "[s]\r\nA=1\r\n";
    const QString path = Write(content);
    CIniFile holder(m_messages.Handler());
    holder.OpenReadWrite(path);
    ASSERT_TRUE(holder.IsOpen());

    CIniFile second(path, m_messages.Handler());
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(m_messages.Texts(), QStringList{kMissing});
    // Create must neither succeed nor empty the held file.
    CIniFile creator(m_messages.Handler());
    EXPECT_THROW(creator.Create(path), CFileException);
    EXPECT_EQ(Read(path), content);
    // Nor may a save into another object's file replace it under its holder.
    CIniFile writer(m_messages.Handler());
    writer.Create(PathOf(QStringLiteral("other")));
    writer.GetSection(QStringLiteral("x"));
    try {
        writer.Save(path);
        FAIL() << "saved over a held file";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    }
    EXPECT_EQ(Read(path), content);

    // The hold follows the file across the holder's own saves.
    holder.GetSection(QStringLiteral("s"))->GetKey(QStringLiteral("B"))->SetValue(QStringLiteral("2"));
    // After its own Save the path must still be held, so the next open still fails.
    holder.Save();
    m_messages.Clear();
    CIniFile afterSave(path, m_messages.Handler());
    EXPECT_FALSE(afterSave.IsOpen());
    EXPECT_EQ(m_messages.Texts(), QStringList{kMissing});

    // Only Close frees the file. The content read back has B=2, so the earlier Save did reach the
    // disk.
    holder.Close();
    CIniFile afterClose(path, m_messages.Handler());
    EXPECT_TRUE(afterClose.IsOpen());
    EXPECT_EQ(Dump(afterClose), "[s]A=1|B=2");
}

// The hold must honour a flock lock taken on a separate descriptor. While that exclusive lock
// stands, OpenReadWrite fails with kMissing.
TEST_F(IniFixture, AnotherProcessLockKeepsTheFileClosed)
{
    const QString path = Write("[s]\r\n");
    // A lock taken through a descriptor this class knows nothing of, as another process would.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    CIniFile ini(m_messages.Handler());
    ini.OpenReadWrite(path);
    EXPECT_FALSE(ini.IsOpen());
    EXPECT_EQ(m_messages.Texts(), QStringList{kMissing});
    ::close(fd);
    // The failed open leaves the object usable: once the descriptor is closed, the same object
    // opens.
    ini.OpenReadWrite(path);
    EXPECT_TRUE(ini.IsOpen());
}

// #24: a process started on another thread (a companion) holds a copy of every open file until
// it runs its program, so the lock of a settings file this process has just closed is still
// held for that moment. The next open waits for it instead of failing with "Missing
// configuration setting file please re-install the software.".
TEST_F(IniFixture, LockHeldByAProcessBeingStartedIsWaitedFor)
{
    const QString path = Write("[s]\r\nA=1\r\n");
    // The child waits in read on this pipe and exits when the parent closes the write end, which
    // gives it the end of the file.
    int release[2] = {-1, -1};
    ASSERT_EQ(::pipe(release), 0);
    pid_t child = 0;
    {
        CIniFile held(path, m_messages.Handler());
        ASSERT_TRUE(held.IsOpen());
        // The child gets copies of the parent's descriptors, including the locked settings file.
        // An flock lock belongs to the shared open file, so it outlives the object destroyed when
        // this scope ends.
        child = ::fork();
        ASSERT_GE(child, 0);
        // The child only waits and then leaves with _exit, so it runs none of the parent's test
        // code or exit handlers.
        if (child == 0) {  // holds its copy of the locked file until told to go
            char go = 0;
            ::close(release[1]);
            const ssize_t ignored = ::read(release[0], &go, 1);
            (void)ignored;
            ::_exit(0);
        }
    }
    ::close(release[0]);
    // The parent has already closed its read end. The opener starts while the child still holds
    // the lock and must wait, then succeed with the full content, rather than fail; closing the
    // write end next is what lets the child exit.
    std::thread opener([&] {
        CIniFile again(path, m_messages.Handler());
        EXPECT_TRUE(again.IsOpen());
        EXPECT_EQ(Dump(again), "[s]A=1");
    });
    ::close(release[1]);  // the child goes, and its copy with it
    opener.join();
    // waitpid collects the child so that no finished process is left behind.
    int status = 0;
    ::waitpid(child, &status, 0);
    // Nothing may have been shown while the opener waited.
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
}

// Save(path) writes the object's content into another file, truncating the longer old content
// there. The object's own file keeps its bytes and the object stays open. A path in a folder that
// doesn't exist throws.
TEST_F(IniFixture, SaveWithAPathWritesANewFileAndKeepsItsOwn)
{
    const QByteArray own = "[s]\r\nA=1\r\n";
    const QString path = Write(own);
    const QString copy = PathOf(QStringLiteral("copy"));
    Write("old content that is longer than the new one\r\n", QStringLiteral("copy"));
    CIniFile ini(m_messages.Handler());
    ini.OpenReadWrite(path);
    ini.GetSection(QStringLiteral("t"));
    ini.Save(copy);
    EXPECT_EQ(Read(copy), QByteArray("[s]\r\nA=1\r\n[t]\r\n"));
    EXPECT_EQ(Read(path), own);
    EXPECT_TRUE(ini.IsOpen());
    EXPECT_THROW(ini.Save(PathOf(QStringLiteral("missing-folder/cfg"))), CFileException);
}

// Neither Close nor the destructor writes. Close empties the object and drops the changed value,
// and the section added after reopening is lost when the scope ends.
TEST_F(IniFixture, CloseAndDestructionNeverSave)
{
    const QByteArray content = "[s]\r\nA=1\r\n";
    const QString path = Write(content);
    {
        CIniFile ini(m_messages.Handler());
        ini.OpenReadWrite(path);
        ini.GetSection(QStringLiteral("s"))->GetKey(QStringLiteral("A"))->SetValue(QStringLiteral("2"));
        ini.Close();
        EXPECT_FALSE(ini.IsOpen());
        EXPECT_TRUE(ini.Sections().empty());
        ini.OpenReadWrite(path);
        ini.GetSection(QStringLiteral("gone"));
    }
    EXPECT_EQ(Read(path), content);
}

}  // namespace
