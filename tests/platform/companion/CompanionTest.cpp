// The companion converter: reading the argument file, and the real zirir with Ghostscript.
#include "common/TestSupport.h"

#include "platform/companion/ArgumentFile.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::companion::ArgumentFile;

namespace {

TEST(ArgumentFileTest, LinesBecomeArguments)
{
    ArgumentFile file;
    file.Parse("/lib/libgs.so.10\r\nPS2PDF\r\n-sOutputFile=/w/temp\r\n\r\n-I\"/gs/a\";\"/gs/b\";\r\n"
               "-sUserPassword=caf\xe9\r\n-\r\n");
    EXPECT_EQ(file.Library(), QStringLiteral("/lib/libgs.so.10"));
    // The empty line is left out; 8-bit text becomes its characters.
    EXPECT_EQ(file.Arguments(), (QStringList{QStringLiteral("PS2PDF"), QStringLiteral("-dNEWPDF=false"),
                                             QStringLiteral("-sOutputFile=/w/temp"),
                                             QStringLiteral("-I/gs/a:/gs/b"), QStringLiteral("-sUserPassword=caf\u00e9"), QStringLiteral("-")}));
    EXPECT_EQ(file.OutputFile(), QStringLiteral("/w/temp"));
    file.SetOutputFile(QStringLiteral("/w/temp.part1"));
    EXPECT_EQ(file.OutputFile(), QStringLiteral("/w/temp.part1"));
}

class ZirirTest : public ::testing::Test {
protected:
    int RunZirir(const QByteArray& job)
    {
        QProcess zirir;
        zirir.start(testing_support::ProgramBinFolder() + QStringLiteral("/zirir"), {args});
        EXPECT_TRUE(zirir.waitForStarted());
        zirir.write(job);
        zirir.closeWriteChannel();
        EXPECT_TRUE(zirir.waitForFinished(60000));
        return zirir.exitCode();
    }
    void WriteArgs(const QByteArray& library)
    {
        QFile file(args);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(library + "\r\nPS2PDF\r\n-dNOPAUSE\r\n-dBATCH\r\n-dSAFER\r\n-sDEVICE=pdfwrite\r\n-sOutputFile=" +
                   QFile::encodeName(output) + "\r\n\r\n-\r\n");
    }
    QTemporaryDir dir;
    QString args = dir.path() + QStringLiteral("/pdfwrite.txt");
    QString output = dir.path() + QStringLiteral("/temp");
};

TEST_F(ZirirTest, GoodJobBecomesTheOutput)
{
    WriteArgs("/usr/lib/x86_64-linux-gnu/libgs.so.10");
    EXPECT_EQ(RunZirir("%!PS\n/Helvetica findfont 20 scalefont setfont 72 700 moveto (x) show showpage\n"), 0);
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().trimmed().endsWith("%%EOF"));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("temp*")}, QDir::Files), QStringList{QStringLiteral("temp")});
}

TEST_F(ZirirTest, FailuresLeaveNoOutput)
{
    WriteArgs("/usr/lib/x86_64-linux-gnu/libgs.so.10");
    EXPECT_NE(RunZirir("%!PS\n72 700 moveto (x) show showpage\nundefinedthing\n"), 0);
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("temp*")}, QDir::Files).isEmpty());
    WriteArgs("/no/such/libgs.so");
    EXPECT_EQ(RunZirir("%!PS\nshowpage\n"), 3);
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("temp*")}, QDir::Files).isEmpty());
}

// Regression: with Ghostscript's default PDF interpreter the text of a job laid out by Qt came
// out unreadable for anything but ASCII.
TEST_F(ZirirTest, NonLatinTextStaysReadable)
{
    const QString text = QStringLiteral("Quarterly \u041f\u0440\u0438\u0432\u0435\u0442 \u03a3\u03bf\u03c6\u03af\u03b1");
    const QString job = dir.path() + QStringLiteral("/job.pdf");
    {
        QPdfWriter writer(job);
        QPainter painter(&writer);
        painter.drawText(QPointF(300, 600), text);
    }
    QFile jobFile(job);
    ASSERT_TRUE(jobFile.open(QIODevice::ReadOnly));
    WriteArgs("/usr/lib/x86_64-linux-gnu/libgs.so.10");
    ASSERT_EQ(RunZirir(jobFile.readAll()), 0);
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {output, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(pdftotext.readAllStandardOutput()).contains(text));
}

}  // namespace
