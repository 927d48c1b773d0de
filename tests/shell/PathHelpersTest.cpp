// The path and text helpers, case by case.
#include "mailstore/PathHelpers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <string>

namespace {

// One row of the table: the path handed to FolderOf and FileNameOf, the folder and file name each
// is expected to return, and a name that SCOPED_TRACE attaches to any failure.
struct PathCase {
    const char* name;
    QString path;
    QString folder;
    QString file;
};

// The expected values split at the last '/': "/home/u/out/a.pdf" gives "/home/u/out" and "a.pdf",
// "/home/u/" gives "/home/u" and an empty name, and a path without '/' has an empty folder.
const PathCase kPathCases[] = {
    {.name = "full path",
     .path = QStringLiteral("/home/u/out/a.pdf"),
     .folder = QStringLiteral("/home/u/out"),
     .file = QStringLiteral("a.pdf")},
    {.name = "bare file name", .path = QStringLiteral("a.pdf"), .folder = QString(), .file = QStringLiteral("a.pdf")},
    // NOTE: a name right below the root gives an empty folder, not "/".
    {.name = "single leading slash",
     .path = QStringLiteral("/a.pdf"),
     .folder = QString(),
     .file = QStringLiteral("a.pdf")},
    {.name = "ends with a slash",
     .path = QStringLiteral("/home/u/"),
     .folder = QStringLiteral("/home/u"),
     .file = QString()},
    {.name = "relative path",
     .path = QStringLiteral("qtemp/cfg"),
     .folder = QStringLiteral("qtemp"),
     .file = QStringLiteral("cfg")},
    {.name = "backslash is an ordinary character",
     .path = QStringLiteral("/out/In\\box.pdf"),
     .folder = QStringLiteral("/out"),
     .file = QStringLiteral("In\\box.pdf")},
    {.name = "empty", .path = QString(), .folder = QString(), .file = QString()},
};

TEST(PathHelpers, FolderAndFileName)
{
    for (const PathCase& c : kPathCases) {
        SCOPED_TRACE(c.name);
        // A non-const copy is passed, so a helper taking a non-const reference still compiles
        // here, and any change it makes to its argument fails the last check.
        QString path = c.path;
        EXPECT_EQ(FolderOf(path), c.folder);
        EXPECT_EQ(FileNameOf(path), c.file);
        EXPECT_EQ(path, c.path);
    }
}

// One row for SplitExtension: the file name in, the base and the extension expected out.
struct SplitCase {
    const char* name;
    QString fileName;
    QString base;
    QString extension;
};

// The expected values split at the last dot, unless that dot is the first character: "a.b.c" gives
// "a.b" and "c", ".rc" stays whole, and "name." loses its dot and gets an empty extension.
const SplitCase kSplitCases[] = {
    {.name = "one dot",
     .fileName = QStringLiteral("report.pdf"),
     .base = QStringLiteral("report"),
     .extension = QStringLiteral("pdf")},
    {.name = "two dots split at the second",
     .fileName = QStringLiteral("a.b.c"),
     .base = QStringLiteral("a.b"),
     .extension = QStringLiteral("c")},
    {.name = "only dot is the first character",
     .fileName = QStringLiteral(".rc"),
     .base = QStringLiteral(".rc"),
     .extension = QString()},
    {.name = "ends in a dot",
     .fileName = QStringLiteral("name."),
     .base = QStringLiteral("name"),
     .extension = QString()},
    {.name = "no dot", .fileName = QStringLiteral("name"), .base = QStringLiteral("name"), .extension = QString()},
    {.name = "empty", .fileName = QString(), .base = QString(), .extension = QString()},
};

TEST(PathHelpers, SplitExtension)
{
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.name);
        // Both outputs start non-empty, so the cases that expect empty strings prove that
        // SplitExtension assigns each output instead of leaving it as it was.
        QString base = QStringLiteral("stale");
        QString extension = QStringLiteral("stale");
        SplitExtension(c.fileName, base, extension);
        EXPECT_EQ(base, c.base);
        EXPECT_EQ(extension, c.extension);
    }
}

// ErrorText turns an error number into its text; numbers without a text, such as 99999 or -5, are
// expected to give an empty string.
TEST(PathHelpers, ErrorText)
{
    struct Case {
        const char* name;
        int code;
        QString text;
    };
    // The system's texts in English: messages of the C locale for the time of the test.
    const std::string previous = std::setlocale(LC_MESSAGES, nullptr);
    // The std::string holds a copy of the previous setting, because the string setlocale returns
    // may be overwritten by this very call; the copy is restored at the end.
    std::setlocale(LC_MESSAGES, "C");
    const Case cases[] = {
        {.name = "file exists", .code = EEXIST, .text = QStringLiteral("File exists")},
        {.name = "no such file", .code = ENOENT, .text = QStringLiteral("No such file or directory")},
        {.name = "183 has no system text", .code = 183, .text = QStringLiteral("Cannot replace file.")},
        {.name = "unknown number", .code = 99999, .text = QString()},
        {.name = "negative number", .code = -5, .text = QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorText(c.code), c.text);
    }
    // Only EXPECT checks come before this line, so they never return early, and the locale is
    // always restored for the tests that follow in the same process.
    std::setlocale(LC_MESSAGES, previous.c_str());
}

}  // namespace
