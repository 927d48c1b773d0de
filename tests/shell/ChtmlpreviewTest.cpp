// The preview pane: an MHT file shows its HTML with the inline image from its own parts, a
// remote reference loads nothing, and the keys and clicks that would act on the page are held
// back.
#include "shell/Chtmlpreview.h"

#include "platform/system/GuiThreadCall.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <thread>

namespace {

QByteArray PngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString WriteMht(const QTemporaryDir& folder)
{
    const QByteArray mht =
        "MIME-Version: 1.0\r\n"
        "Subject: Preview test\r\n"
        "Content-Type: multipart/related; boundary=\"XX\"; type=\"text/html\"\r\n\r\n"
        "--XX\r\n"
        "Content-Type: text/html; charset=utf-8\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n"
        "<html><body><p>Quarterly figures attached</p>"
        "<img src=\"cid:chart1\"><img src=\"http://tracker.example.com/pixel.png\">"
        "<a href=\"https://example.com/\">link</a></body></html>\r\n"
        "--XX\r\n"
        "Content-Type: image/png\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-ID: <chart1>\r\n\r\n" +
        PngBytes().toBase64() +
        "\r\n--XX--\r\n";
    const QString path = folder.filePath(QStringLiteral("NEW1A2B.tmp.mht"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(mht);
    return path;
}

TEST(Chtmlpreview, ShowsAnMhtWithItsInlineImageAndNothingRemote)
{
    QTemporaryDir folder;
    Chtmlpreview preview;
    preview.Navigate2(WriteMht(folder));
    EXPECT_TRUE(preview.toPlainText().contains(QStringLiteral("Quarterly figures attached")));
    const QVariant image = preview.loadResource(QTextDocument::ImageResource,
                                                QUrl(QStringLiteral("cid:chart1")));
    EXPECT_EQ(image.value<QImage>().pixelColor(0, 0), QColor(Qt::red));
    for (const char* remote : {"http://tracker.example.com/pixel.png", "https://example.com/a.css",
                               "file:///etc/passwd"}) {
        SCOPED_TRACE(remote);
        EXPECT_FALSE(preview.loadResource(QTextDocument::ImageResource,
                                          QUrl(QString::fromLatin1(remote)))
                         .isValid());
    }
}

TEST(Chtmlpreview, EmptyOrMissingPathShowsAnEmptyPage)
{
    Chtmlpreview preview;
    preview.setHtml(QStringLiteral("<p>old</p>"));
    preview.Navigate2(QString());
    EXPECT_TRUE(preview.toPlainText().isEmpty());
    preview.Navigate2(QStringLiteral("/nonexistent/NEW0001.tmp.mht"));
    EXPECT_TRUE(preview.toPlainText().isEmpty());
}

TEST(Chtmlpreview, NavigateFromAnotherThreadReachesTheGuiThread)
{
    QTemporaryDir folder;
    const QString path = WriteMht(folder);
    Chtmlpreview preview;
    QEventLoop served;
    std::thread worker([&] {
        preview.Navigate(path);
        platform::PostToThreadOf(&served, [&served] { served.quit(); });
    });
    served.exec();  // the navigation was posted first, so it has run when this returns
    worker.join();
    EXPECT_EQ(preview.CurrentPath(), path);
    EXPECT_TRUE(preview.toPlainText().contains(QStringLiteral("Quarterly")));
}

TEST(Chtmlpreview, KeysAndClicksHeldBackFromThePage)
{
    QTemporaryDir folder;
    Chtmlpreview preview;
    preview.setReadOnly(false);  // so that a key that got through would change the text
    preview.setHtml(QStringLiteral("<p>abc</p>"));
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    preview.moveCursor(QTextCursor::End);
    for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        QTest::keyClick(&preview, key);
        EXPECT_EQ(preview.toPlainText(), QStringLiteral("abc"));
    }
    QTest::keyClick(&preview, Qt::Key_X);
    EXPECT_EQ(preview.toPlainText(), QStringLiteral("abcx")) << "other keys still reach it";

    preview.setHtml(QStringLiteral("<a href=\"https://example.com/\">link</a>"));
    QSignalSpy anchors(&preview, &QTextBrowser::anchorClicked);
    QTest::mouseClick(preview.viewport(), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(anchors.isEmpty()) << "the left button's release never follows a link";
}

}  // namespace
