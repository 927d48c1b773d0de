// Mail HTML that names local files (#14). One generated store, each item through both roads the
// user takes: the preview (the item saved as MHT and shown in the preview pane) and the print
// (the item printed for real into a PDF). They show only the item's own parts and the "data:"
// images of its HTML; whatever else the HTML names (a path, a file: URL, a web address, a
// background, a style sheet, a FIFO, a device) is never opened, and the item converts as usual.
// inotify watches the folders of the local files; a FIFO that a reader opened is released by a
// guard thread, so that a regression fails instead of hanging.
#include "MailstoreTestSupport.h"
#include "RealPrinting.h"
#include "common/OpenWatch.h"
#include "common/PreviewPage.h"
#include "common/TestSupport.h"

#include "mailstore/ListColumns.h"
#include "pdfprinter/EngineNames.h"
#include "platform/system/GuiThreadCall.h"
#include "shell/Chtmlpreview.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mailstore_test;

namespace {

using testing_support::Collapsed;
using testing_support::OpenWatch;

// The pictures, told apart by their sizes in the preview and in the PDF.
struct Picture {
    QRgb colour;
    QSize size;
};
const Picture kSecret{qRgb(250, 0, 250), QSize(61, 47)};  // the local file
const Picture kData{qRgb(0, 230, 0), QSize(23, 19)};      // a data: image of the HTML
const Picture kPart{qRgb(0, 0, 230), QSize(31, 13)};      // the item's inline part

enum class Shows { Nothing, DataImage, OwnPart };

struct Case {
    const char* name;  // also the item's subject
    // The body; "{secret}" is the folder of the local files, "{data}" a PNG in base64. Items
    // run with the current folder two levels below the secret folder's parent.
    const char* html;
    Shows shows = Shows::Nothing;
};

const Case kCases[] = {
    {.name = "absolute path", .html = R"(<p>Body text</p><img src="{secret}/secret.png">)"},
    {.name = "relative path", .html = R"(<p>Body text</p><img src="../../secret/secret.png">)"},
    {.name = "file URL", .html = R"(<p>Body text</p><img src="file://{secret}/secret.png">)"},
    {.name = "image with its size",
     .html = R"(<p>Body text</p><img src="{secret}/secret.png" width="40" height="30">)"},
    // Read as a file name, the address is the relative path "http:/evil.example/secret.png".
    {.name = "web address", .html = R"(<p>Body text</p><img src="http://evil.example/secret.png">)"},
    {.name = "table background",
     .html =
         R"(<table background="{secret}/secret.png"><tr><td background="../../secret/secret.png">Body text</td></tr></table>)"},
    {.name = "body background",
     .html = R"(<html><body background="{secret}/secret.png"><p>Body text</p></body></html>)"},
    {.name = "CSS background image",
     .html = R"x(<div style="background-image: url('{secret}/secret.png')">Body text</div>)x"},
    {.name = "linked style sheet",
     .html =
         R"(<html><head><link rel="stylesheet" type="text/css" href="{secret}/secret.css"></head><body><p>Body text</p></body></html>)"},
    {.name = "imported style sheet",
     .html =
         R"(<html><head><style>@import url("{secret}/secret.css");</style></head><body><p>Body text</p></body></html>)"},
    {.name = "FIFO image", .html = R"(<p>Body text</p><img src="{secret}/pipe.png">)"},
    {.name = "FIFO style sheet",
     .html =
         R"(<html><head><style>@import url("{secret}/pipe.png");</style></head><body><p>Body text</p></body></html>)"},
    {.name = "data image",
     .html = R"(<p>Body text</p><img src="data:image/png;base64,{data}">)",
     .shows = Shows::DataImage},
    {.name = "own part", .html = R"(<p>Body text</p><img src="cid:chart@example">)", .shows = Shows::OwnPart},
    // Read whole, /dev/zero would take all memory.
    {.name = "device without end", .html = R"(<p>Body text</p><img src="/dev/zero">)"},
};

QByteArray Png(const Picture& picture)
{
    QImage image(picture.size, QImage::Format_RGB32);
    image.fill(picture.colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// While it lives, releases a reader that opened the FIFO (its open blocks until a writer comes)
// and notes that one did.
class FifoGuard {
public:
    explicit FifoGuard(const QString& fifo) : m_fifo(QFile::encodeName(fifo))
    {
        m_thread = std::thread([this] {
            while (!m_done) {
                // Succeeds only while a reader has the FIFO open; closing it gives the reader
                // the end of the file.
                const int fd = ::open(m_fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_opened = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~FifoGuard()
    {
        m_done = true;
        m_thread.join();
    }
    bool Opened() const { return m_opened; }

private:
    QByteArray m_fifo;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};

class MailLocalFilesTest : public RealPrintingTest {
protected:
    void SetUp() override
    {
        RealPrintingTest::SetUp();
        m_handler.SetOwnerTree(&m_owner);
        m_handler.SetPreview(&m_previewTarget);
        m_secret = m_files.filePath(QStringLiteral("secret"));
        m_current = m_files.filePath(QStringLiteral("a/b"));
        WriteFile(m_secret + QStringLiteral("/secret.png"), Png(kSecret));
        WriteFile(m_secret + QStringLiteral("/secret.css"), "p { color: red }\n");
        WriteFile(m_current + QStringLiteral("/http:/evil.example/secret.png"), Png(kSecret));
        ASSERT_EQ(::mkfifo(QFile::encodeName(Fifo()).constData(), 0600), 0);
        m_previousCurrent = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_current));
    }

    void TearDown() override
    {
        QDir::setCurrent(m_previousCurrent);
        m_handler.SetOwnerTree(nullptr);
        m_handler.SetPreview(nullptr);
        RealPrintingTest::TearDown();
    }

    QString Fifo() const { return m_secret + QStringLiteral("/pipe.png"); }

    // A store with one item per case, listed; the EntryIDs by subject.
    std::map<QString, QString> OpenStoreOfCases()
    {
        QJsonArray messages;
        for (const Case& c : kCases) {
            QString html = QString::fromUtf8(c.html);
            html.replace(QStringLiteral("{secret}"), m_secret);
            html.replace(QStringLiteral("{data}"), QString::fromLatin1(Png(kData).toBase64()));
            QJsonObject message{{QStringLiteral("subject"), QString::fromUtf8(c.name)},
                                {QStringLiteral("sender_name"), QStringLiteral("Ann Archer")},
                                {QStringLiteral("sender_email"), QStringLiteral("ann@example.com")},
                                {QStringLiteral("created"), QStringLiteral("2024-05-01T09:00:00Z")},
                                {QStringLiteral("html"), html}};
            if (c.shows == Shows::OwnPart)
                message.insert(QStringLiteral("attachments"),
                               QJsonArray{QJsonObject{
                                   {QStringLiteral("filename"), QStringLiteral("chart.png")},
                                   {QStringLiteral("mime_type"), QStringLiteral("image/png")},
                                   {QStringLiteral("content_id"), QStringLiteral("chart@example")},
                                   {QStringLiteral("data_base64"), QString::fromLatin1(Png(kPart).toBase64())}}});
            messages.append(message);
        }
        const QJsonObject store{
            {QStringLiteral("store_name"), QStringLiteral("Local files")},
            {QStringLiteral("folders"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Inbox")},
                                                               {QStringLiteral("messages"), messages}}}}};
        const QString json = m_files.filePath(QStringLiteral("store.json"));
        const QString pst = m_files.filePath(QStringLiteral("store.pst"));
        WriteFile(json, QJsonDocument(store).toJson());
        QProcess mkpst;
        mkpst.start(QStringLiteral("python3"),
                    {QStringLiteral(PAGEVANE_SOURCE_DIR "/tests/tools/mkpst.py"), json, QStringLiteral("--out"), pst});
        EXPECT_TRUE(mkpst.waitForFinished(60000));
        EXPECT_EQ(mkpst.exitCode(), 0) << mkpst.readAllStandardError().toStdString();
        EXPECT_TRUE(OpenStore(m_handler, pst)) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
        COleDispatchDriver inbox;
        m_handler.SelectFolderByPath(QStringLiteral("Inbox\\"), inbox);
        FakeList list;
        EXPECT_EQ(m_handler.FillItemList(inbox, &list, QStringLiteral("Inbox\\")), 1);
        std::map<QString, QString> ids;
        for (int row = 0; row < list.GetItemCount(); ++row)
            ids[list.GetItemText(row, ColSubject)] = list.GetItemText(row, ColEntryID);
        return ids;
    }

    FakeOwner m_owner;
    FakePreview m_previewTarget;
    QTemporaryDir m_files;
    QString m_secret;
    QString m_current;
    QString m_previousCurrent;
};

// The sizes of the images embedded in a PDF ("61x47").
QStringList ImageSizes(const QString& pdf)
{
    const QString list = testing_support::RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    QStringList sizes;
    const QRegularExpression row(QStringLiteral("^\\s*\\d+\\s+\\d+\\s+\\S+\\s+(\\d+)\\s+(\\d+)\\s"),
                                 QRegularExpression::MultilineOption);
    for (auto it = row.globalMatch(list); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        sizes << match.captured(1) + QLatin1Char('x') + match.captured(2);
    }
    return sizes;
}

QString SizeText(const QSize& size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

}  // namespace

TEST_F(MailLocalFilesTest, PreviewAndPrintOpenNoLocalFile)
{
    const std::map<QString, QString> ids = OpenStoreOfCases();
    ASSERT_EQ(ids.size(), std::size(kCases));
    OpenWatch watch;
    watch.Watch(m_secret);
    watch.Watch(m_current + QStringLiteral("/http:/evil.example"));
    Chtmlpreview preview;
    preview.resize(700, 500);

    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString entryId = ids.at(QString::fromUtf8(c.name));
        const QStringList expected = c.shows == Shows::DataImage ? QStringList{SizeText(kData.size)}
                                     : c.shows == Shows::OwnPart ? QStringList{SizeText(kPart.size)}
                                                                 : QStringList{};
        watch.Take();

        {
            SCOPED_TRACE("preview");
            QStringList shown;
            bool fifoOpened = false;
            {
                FifoGuard guard(Fifo());
                preview.Navigate2(m_handler.SaveItemPreview(entryId));
                shown = testing_support::PreviewImageSizes(preview);
                fifoOpened = guard.Opened();
            }
            EXPECT_FALSE(fifoOpened) << "the FIFO was opened";
            const QStringList opened = watch.Take();
            EXPECT_TRUE(opened.isEmpty()) << "opened: " << opened.join(QLatin1Char(' ')).toStdString();
            EXPECT_TRUE(testing_support::PreviewText(preview).contains(QStringLiteral("Body text")));
            EXPECT_EQ(shown, expected);
        }
        {
            SCOPED_TRACE("print");
            QString pdf;
            bool fifoOpened = false;
            {
                FifoGuard guard(Fifo());
                // On a thread of its own, as the conversion worker prints, while this thread
                // serves the engine.
                QThread* worker = platform::MakeThread([&] { pdf = Print(entryId, PaperA4); });
                worker->start();
                platform::WaitForThread(worker);
                delete worker;
                fifoOpened = guard.Opened();
            }
            EXPECT_FALSE(fifoOpened) << "the FIFO was opened";
            const QStringList opened = watch.Take();
            EXPECT_TRUE(opened.isEmpty()) << "opened: " << opened.join(QLatin1Char(' ')).toStdString();
            EXPECT_TRUE(testing_support::RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf})
                            .contains(QStringLiteral("No syntax or stream encoding errors")));
            const QString text = testing_support::ReadPdfFacts(pdf).text;
            EXPECT_TRUE(text.contains(Collapsed(QString::fromUtf8(c.name))));
            EXPECT_TRUE(text.contains(QStringLiteral("Body text"))) << text.toStdString();
            const QStringList sizes = ImageSizes(pdf);
            EXPECT_FALSE(sizes.contains(SizeText(kSecret.size))) << sizes.join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(sizes.contains(SizeText(kData.size)), c.shows == Shows::DataImage)
                << sizes.join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(sizes.contains(SizeText(kPart.size)), c.shows == Shows::OwnPart)
                << sizes.join(QLatin1Char(' ')).toStdString();
        }
    }
    EXPECT_TRUE(m_messages.Texts().isEmpty()) << m_messages.Texts().join(QLatin1Char('|')).toStdString();
}
