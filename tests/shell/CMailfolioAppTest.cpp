// Start-up in the test process: the working folder and settings file, the failure paths, the
// single instance and its probe.
#include "common/TestSupport.h"
#include "app/ProgramViews.h"
#include "conversion/QtPrinters.h"
#include "platform/system/SingleInstance.h"
#include "platform/system/SystemPaths.h"
#include "shell/CMailfolioApp.h"
#include "shell/CMainFrame.h"
#include "shell/Chtmlpreview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>

namespace {

const QString kNeedAdmin = QStringLiteral("Need Admin rights for first conversion. Restart with admin rights.");
const QString kAnother = QStringLiteral("Another instance of program is running.");

// The application without the PST dialog at the end of start-up.
class TestApp : public CMailfolioApp {
public:
    TestApp()
    {
        SetRightPaneViews([] { return std::make_unique<app::ProgramViews>(); });
    }
    int m_nOpenCalls = 0;

protected:
    void RunOpenCommand(CMainFrame&) override { ++m_nOpenCalls; }
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

TEST(CMailfolioApp, FirstStartMakesWorkingFolderAndEmptySettingsFile)
{
    testing_support::TempSystemRoot root;
    testing_support::MessageScript messages;
    TestApp app;
    ASSERT_TRUE(app.InitInstance());

    const QFileInfo folder(root.WorkingFolder());
    EXPECT_TRUE(folder.isDir());
    EXPECT_EQ(folder.permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | QFileDevice::ReadUser | QFileDevice::WriteUser
                                                 | QFileDevice::ExeUser);
    const QFileInfo cfg(root.WorkingFolder() + QStringLiteral("/cfg"));
    EXPECT_TRUE(cfg.isFile());
    EXPECT_EQ(cfg.size(), 0);

    CMainFrame* frame = app.GetMainWnd();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->windowState() & Qt::WindowMaximized);
    ASSERT_NE(frame->GetPreviewView(), nullptr);
    EXPECT_EQ(frame->GetPreviewView()->CurrentPath(), platform::ProgramFolder() + QStringLiteral("/blank.html"));
    EXPECT_EQ(app.m_nOpenCalls, 1);
    EXPECT_EQ(app.GetAppRegistryKey(), QStringLiteral("Software\\Pagevane"));
    EXPECT_TRUE(messages.Texts().isEmpty());
    app.ExitInstance();
    EXPECT_EQ(app.GetMainWnd(), nullptr);
}

TEST(CMailfolioApp, ExistingSettingsFileIsLeftAlone)
{
    testing_support::TempSystemRoot root;
    testing_support::MessageScript messages;
    ASSERT_TRUE(QDir().mkpath(root.WorkingFolder()));
    const QByteArray content = "[Dorvak_PS_Printer]\r\nGsPath=/usr/lib/libgs.so.10\r\n";
    const QString cfg = root.WorkingFolder() + QStringLiteral("/cfg");
    {
        QFile file(cfg);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(ReadAll(cfg), content);
    EXPECT_TRUE(messages.Texts().isEmpty());
}

// #14: a run that was killed left the argument file (the passwords in clear), the output and a
// converter's unencrypted partial output; start-up removes them and nothing else.
TEST(CMailfolioApp, StaleJobFilesAreRemovedAtStartUp)
{
    testing_support::TempSystemRoot root;
    testing_support::MessageScript messages;
    ASSERT_TRUE(QDir().mkpath(root.WorkingFolder()));
    const QDir work(root.WorkingFolder());
    for (const char* name : {"cfg", "pdfwrite.txt", "temp", "temp.part977", "temp.part977.aes", "other"}) {
        QFile file(work.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name == QByteArray("cfg") ? QByteArray() : QByteArray("-sUserPassword=secret\r\n"));
    }
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(work.entryList(QDir::Files, QDir::Name), (QStringList{QStringLiteral("cfg"), QStringLiteral("other")}));
    EXPECT_TRUE(messages.Texts().isEmpty());
}

TEST(CMailfolioApp, SettingsFileThatCannotBeMadeEndsStartUp)
{
    struct Case {
        const char* name;
        // Spoils the root given; returns a file whose bytes must survive.
        std::function<QString(const QString& root)> spoil;
    };
    // NOTE: a system root that is a regular file holds no lock either: see
    // LockThatCannotBeMadeEndsStartUpAndSaysWhy.
    const Case cases[] = {
        {.name = "cfg is a folder",
         .spoil =
             [](const QString& root) {
                 const QString inner = root + QStringLiteral("/qtemp/cfg/inside");
                 EXPECT_TRUE(QDir().mkpath(QFileInfo(inner).path()));
                 QFile file(inner);
                 EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                 file.write("keep me");
                 return inner;
             }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempSystemRoot root;
        testing_support::MessageScript messages;
        const QString kept = c.spoil(root.Path());
        TestApp app;
        EXPECT_FALSE(app.InitInstance());
        ASSERT_EQ(messages.Shown().size(), 1u);
        EXPECT_EQ(messages.Shown()[0].text, kNeedAdmin);
        EXPECT_EQ(messages.Shown()[0].flags, platform::MB_ICONHAND);
        EXPECT_EQ(app.GetMainWnd(), nullptr);
        EXPECT_EQ(app.m_nOpenCalls, 0);
        EXPECT_EQ(ReadAll(kept), QByteArray("keep me"));
        app.ExitInstance();
        QFile::remove(root.Path());  // the regular file, so the temporary folder can go
    }
}

// #23: on a full disk the lock was never made, nothing said so, and a second copy ran on the
// same root. Each start now says why the lock cannot be made, names the folder, and ends.
TEST(CMailfolioApp, LockThatCannotBeMadeEndsStartUpAndSaysWhy)
{
    struct Case {
        const char* name;
        // Spoils the root given; returns what it holds, or empty when it cannot be arranged here.
        std::function<std::shared_ptr<void>(const QString& root)> spoil;
        int error;
    };
    const Case cases[] = {
        {.name = "full disk (a file size limit)",
         .spoil = [](const QString&) { return std::make_shared<testing_support::FileSizeLimit>(0); },
         .error = EFBIG},
        {.name = "full disk (a small file system, as root)",
         .spoil = [](const QString& root) -> std::shared_ptr<void> {
             auto disk = std::make_shared<testing_support::SmallFileSystem>(root);
             if (!disk->Mounted() || !disk->Fill())
                 return nullptr;
             return disk;
         },
         .error = ENOSPC},
        {.name = "system root is a regular file",
         .spoil =
             [](const QString& root) {
                 QDir(root).removeRecursively();
                 QFile file(root);
                 EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                 file.write("keep me");
                 return std::make_shared<int>(0);
             },
         .error = ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempSystemRoot root;
        testing_support::MessageScript messages;
        {
            const std::shared_ptr<void> spoiled = c.spoil(root.Path());
            if (!spoiled) {
                std::cout << "skipped " << c.name << ": it needs root with the right to mount\n";
                continue;
            }
            // Neither the first copy nor a second one starts.
            for (int copy = 0; copy < 2; ++copy) {
                TestApp app;
                EXPECT_FALSE(app.InitInstance());
                EXPECT_EQ(app.GetMainWnd(), nullptr);
                EXPECT_EQ(app.m_nOpenCalls, 0);
                app.ExitInstance();
            }
        }
        const QString text = QStringLiteral(
                                 "The lock file \"VXQRM.lock\" cannot be made in the folder \"%1\": %2.\n\n"
                                 "Without it Pagevane cannot keep a second copy from working in the same folder, so "
                                 "it does not start.")
                                 .arg(root.Path(), qt_error_string(c.error));
        EXPECT_EQ(messages.Texts(), QStringList(2, text));
        EXPECT_EQ(messages.Shown()[0].flags, platform::MB_ICONHAND);
        QFile::remove(root.Path());  // the regular file, so the temporary folder can go
    }
}

TEST(CMailfolioApp, SecondInstanceIsTurnedAway)
{
    testing_support::TempSystemRoot root;
    testing_support::MessageScript messages;
    TestApp first;
    ASSERT_TRUE(first.InitInstance());
    const QByteArray cfgBefore = ReadAll(root.WorkingFolder() + QStringLiteral("/cfg"));

    TestApp second;
    EXPECT_FALSE(second.InitInstance());
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].text, kAnother);
    EXPECT_EQ(messages.Shown()[0].flags, platform::MB_OK);
    EXPECT_EQ(second.GetMainWnd(), nullptr);
    EXPECT_EQ(second.m_nOpenCalls, 0);
    EXPECT_NE(first.GetMainWnd(), nullptr);
    EXPECT_EQ(ReadAll(root.WorkingFolder() + QStringLiteral("/cfg")), cfgBefore);

    // Once the first copy has ended, a new one starts.
    first.ExitInstance();
    messages.Clear();
    TestApp third;
    EXPECT_TRUE(third.InitInstance());
    EXPECT_TRUE(messages.Texts().isEmpty());
}

// #14: the private temporary folder belongs to the copy that owns the system root. What a killed
// run left there goes at the start, a copy turned away leaves it alone, and it goes at the end.
TEST(CMailfolioApp, PrivateTempFolderClearedAtStartAndRemovedAtTheEnd)
{
    testing_support::TempSystemRoot root;
    testing_support::MessageScript messages;
    const QString tmp = root.Path() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(tmp + QStringLiteral("/gs_left")));
    QFile stale(tmp + QStringLiteral("/NEW0BAD.tmp.mht"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    TestApp first;
    ASSERT_TRUE(first.InitInstance());
    EXPECT_TRUE(QFileInfo(tmp).isDir());
    EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(QFileInfo(tmp).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ExeOwner | QFileDevice::ReadUser
                                                         | QFileDevice::WriteUser | QFileDevice::ExeUser);

    QFile preview(tmp + QStringLiteral("/NEW1A2B.tmp.mht"));
    ASSERT_TRUE(preview.open(QIODevice::WriteOnly));
    preview.close();
    TestApp second;
    EXPECT_FALSE(second.InitInstance());
    second.ExitInstance();
    EXPECT_TRUE(preview.exists()) << "a copy turned away leaves the running one's files";

    first.ExitInstance();
    EXPECT_FALSE(QFileInfo::exists(tmp));
}

TEST(CMailfolioApp, ProbeBringsTheRunningWindowBack)
{
    testing_support::TempSystemRoot root;
    testing_support::MessageScript messages;
    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    app.GetMainWnd()->showMinimized();
    ASSERT_TRUE(app.GetMainWnd()->isMinimized());

    // A second copy probes from elsewhere while this one serves its event loop.
    std::atomic<int> answered{-1};
    std::thread prober([&answered] {
        platform::SingleInstance other(QStringLiteral("VXQRM"), QStringLiteral("COMMDLG_FIND"));
        answered = other.ProbeRunningInstance(5000) ? 1 : 0;
    });
    EXPECT_TRUE(QTest::qWaitFor([&answered] { return answered != -1; }, 10000));
    prober.join();
    EXPECT_EQ(answered, 1);
    EXPECT_FALSE(app.GetMainWnd()->isMinimized());
    EXPECT_TRUE(app.GetMainWnd()->windowState() & Qt::WindowMaximized);
}

TEST(CMailfolioApp, ProbeMessageIsTheRegisteredNumber)
{
    // Registered messages lie in 0xC000..0xFFFF and are the same in every process.
    EXPECT_GE(g_uProbeMessage, 0xC000u);
    EXPECT_LE(g_uProbeMessage, 0xFFFFu);
    EXPECT_EQ(g_uProbeMessage,
              platform::SingleInstance(QStringLiteral("X"), QStringLiteral("COMMDLG_FIND")).ProbeMessage());
    EXPECT_EQ(Is64BitOS(), platform::NativeIs64Bit());
}

}  // namespace
