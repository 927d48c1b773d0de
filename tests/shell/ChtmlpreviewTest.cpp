// The preview pane, a view of the browser engine: an MHT file shows its HTML with the inline image
// from its own parts and the program's own header block; nothing is asked of the network; the
// keys and clicks that would act on the page are held back; a page that crashes or never ends its
// layout does not keep the window or the next page waiting.
#include "shell/Chtmlpreview.h"

#include "common/PreviewPage.h"
#include "common/TestSupport.h"
#include "platform/system/GuiThreadCall.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineScript>

#include <gtest/gtest.h>

#include <thread>

namespace {

// An MHT file with `html` as its page and a red 4 x 4 PNG as its part "chart1".
QString WriteMht(const QTemporaryDir& folder, const QByteArray& html,
                 const QString& name = QStringLiteral("NEW1A2B.tmp.mht"))
{
    const QByteArray mht =
        "MIME-Version: 1.0\r\n"
        "Subject: Preview test\r\n"
        "Content-Type: multipart/related; boundary=\"XX\"; type=\"text/html\"\r\n\r\n"
        "--XX\r\n"
        "Content-Type: text/html; charset=utf-8\r\n"
        "Content-Transfer-Encoding: 8bit\r\n\r\n" + html + "\r\n"
        "--XX\r\n"
        "Content-Type: image/png\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-ID: <chart1>\r\n\r\n" +
        testing_support::PngBytes(Qt::red, QSize(4, 4)).toBase64() +
        "\r\n--XX--\r\n";
    const QString path = folder.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(mht);
    return path;
}

}  // namespace

TEST(Chtmlpreview, ShowsAnMhtWithItsInlineImageAndAsksNothingOfTheNetwork)
{
    // A listener on this machine stands for the web: no connection may reach it.
    QTcpServer web;
    ASSERT_TRUE(web.listen(QHostAddress::LocalHost));
    const QByteArray address = "127.0.0.1:" + QByteArray::number(web.serverPort());
    QTemporaryDir folder;
    Chtmlpreview preview;
    preview.resize(400, 300);
    preview.Navigate2(WriteMht(folder, "<html><head><link rel=stylesheet href=\"https://" + address
                                           + "/a.css\">"
                                             "</head><body><p>Quarterly figures attached</p>"
                                             "<img id=own src=\"cid:chart1\" width=40 height=40>"
                                             "<img id=remote src=\"http://"
                                           + address
                                           + "/pixel.png\">"
                                             "<img id=secure src=\"https://"
                                           + address
                                           + "/pixel.png\">"
                                             "<img id=local src=\"file:///etc/hostname\">"
                                             "<iframe src=\"https://"
                                           + address
                                           + "/frame.html\"></iframe>"
                                             "<a href=\"https://example.com/\">link</a></body></html>"));
    EXPECT_TRUE(testing_support::PreviewText(preview).contains(QStringLiteral("Quarterly figures attached")));
    EXPECT_EQ(
        testing_support::InPreview(preview, QStringLiteral("document.getElementById('own').naturalWidth")).toInt(), 4);
    for (const char* id : {"remote", "secure", "local"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(testing_support::InPreview(
                      preview, QStringLiteral("document.getElementById('%1').naturalWidth").arg(QLatin1String(id)))
                      .toInt(),
                  0);
    }
    EXPECT_FALSE(web.waitForNewConnection(200)) << "the page reached the network";
    EXPECT_FALSE(web.hasPendingConnections());
}

// An MHT file of a web page names its parts by their web addresses: the page shows them from the
// file, its picture and its style sheet, and still nothing reaches the network.
TEST(Chtmlpreview, PartsNamedByTheirWebAddressComeFromTheFile)
{
    QTcpServer web;
    ASSERT_TRUE(web.listen(QHostAddress::LocalHost));
    const QByteArray site = "127.0.0.1:" + QByteArray::number(web.serverPort());
    const QByteArray mht =
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/related; boundary=\"XX\"; type=\"text/html\"\r\n\r\n"
        "--XX\r\n"
        "Content-Type: text/html; charset=utf-8\r\n"
        "Content-Location: https://" + site + "/news/index.html\r\n\r\n"
        "<html><head><link rel=stylesheet href=\"https://" + site + "/news/site.css\"></head><body>"
        "<p>Saved page</p><img id=secure src=\"https://" + site + "/news/logo.png\">"
        "<img id=plain src=\"http://" + site + "/news/logo.png\"></body></html>\r\n"
        "--XX\r\n"
        "Content-Type: text/css\r\n"
        "Content-Location: https://" + site + "/news/site.css\r\n\r\n"
        "p { color: rgb(1, 2, 3) }\r\n"
        "--XX\r\n"
        "Content-Type: image/png\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Location: http://" + site + "/news/logo.png\r\n\r\n" +
        testing_support::PngBytes(Qt::red, QSize(4, 4)).toBase64() + "\r\n--XX--\r\n";
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("saved-page.mht"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(mht);
    file.close();
    Chtmlpreview preview;
    preview.Navigate2(path);
    EXPECT_TRUE(testing_support::PreviewText(preview).contains(QStringLiteral("Saved page")));
    EXPECT_EQ(testing_support::PreviewImageSizes(preview), QStringList({QStringLiteral("4x4"), QStringLiteral("4x4")}));
    EXPECT_EQ(testing_support::InPreview(preview, QStringLiteral("getComputedStyle(document.querySelector('p')).color"))
                  .toString(),
              QStringLiteral("rgb(1, 2, 3)"));
    EXPECT_FALSE(web.waitForNewConnection(200)) << "the page reached the network";
}

TEST(Chtmlpreview, HeaderBlockKeepsItsLookWhateverTheMailsStyles)
{
    // The mail's styles shrink, recolour and hide everything they can reach.
    QTemporaryDir folder;
    Chtmlpreview preview;
    preview.Navigate2(WriteMht(folder,
                               "<html><head><style>body{font-size:4px;color:#fff;direction:rtl;text-align:right}"
                               "*{font-family:monospace!important;letter-spacing:9px}table,td,b,hr{display:none}"
                               "pagevane-header{display:none}</style></head><body><!--pagevane-header-->"
                               "<table><tr><td><b>From:</b></td><td>Ann Example</td></tr></table><hr/>"
                               "<!--/pagevane-header--><p>Body</p></body></html>"));
    const QString memo = QStringLiteral(
        "getComputedStyle(document.querySelector('pagevane-header')"
        ".shadowRoot.querySelector('.memo'))");
    EXPECT_EQ(testing_support::InPreview(preview, memo + QStringLiteral(".fontSize")).toString(),
              QStringLiteral("13.3333px"));
    EXPECT_EQ(testing_support::InPreview(preview, memo + QStringLiteral(".color")).toString(),
              QStringLiteral("rgb(0, 0, 0)"));
    EXPECT_EQ(testing_support::InPreview(preview, memo + QStringLiteral(".direction")).toString(),
              QStringLiteral("ltr"));
    EXPECT_EQ(testing_support::InPreview(preview, memo + QStringLiteral(".letterSpacing")).toString(),
              QStringLiteral("normal"));
    EXPECT_NE(testing_support::InPreview(preview, memo + QStringLiteral(".fontFamily")).toString(),
              QStringLiteral("monospace"));
    EXPECT_EQ(testing_support::InPreview(preview, QStringLiteral("document.querySelector('pagevane-header').shadowRoot"
                                                                 ".querySelector('.memo').innerText"))
                  .toString()
                  .simplified(),
              QStringLiteral("From: Ann Example"));
    EXPECT_EQ(
        testing_support::InPreview(preview, QStringLiteral("getComputedStyle(document.querySelector('p')).fontSize"))
            .toString(),
        QStringLiteral("4px"))
        << "the mail keeps its own look";
}

TEST(Chtmlpreview, EmptyOrMissingPathShowsAnEmptyPage)
{
    QTemporaryDir folder;
    Chtmlpreview preview;
    preview.Navigate2(WriteMht(folder, "<p>old</p>"));
    EXPECT_TRUE(testing_support::PreviewText(preview).contains(QStringLiteral("old")));
    preview.Navigate2(QString());
    EXPECT_TRUE(testing_support::PreviewText(preview).trimmed().isEmpty());
    preview.Navigate2(WriteMht(folder, "<p>old</p>"));
    preview.Navigate2(QStringLiteral("/nonexistent/NEW0001.tmp.mht"));
    EXPECT_TRUE(testing_support::PreviewText(preview).trimmed().isEmpty());
}

TEST(Chtmlpreview, NavigateFromAnotherThreadReachesTheGuiThread)
{
    QTemporaryDir folder;
    const QString path = WriteMht(folder, "<p>Quarterly</p>");
    Chtmlpreview preview;
    QEventLoop served;
    std::thread worker([&] {
        preview.Navigate(path);
        platform::PostToThreadOf(&served, [&served] { served.quit(); });
    });
    served.exec();  // the navigation was posted first, so it has run when this returns
    worker.join();
    EXPECT_EQ(preview.CurrentPath(), path);
    EXPECT_TRUE(testing_support::PreviewText(preview).contains(QStringLiteral("Quarterly")));
}

TEST(Chtmlpreview, KeysAndClicksHeldBackFromThePage)
{
    QTemporaryDir folder;
    Chtmlpreview preview;
    preview.resize(400, 300);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    // A field that takes the keys that reach the page, and a link over the whole page.
    preview.Navigate2(WriteMht(folder,
                               "<body style=\"margin:0\"><textarea id=t autofocus>abc</textarea>"
                               "<a id=l href=\"cid:chart1\" style=\"display:block;height:200px\">link</a>"
                               "</body>"));
    ASSERT_TRUE(testing_support::WaitForPreview(preview));
    const QUrl shown = preview.page()->url();
    QWidget* input = preview.focusProxy();
    ASSERT_NE(input, nullptr);
    input->setFocus();
    // The caret after "abc": a Backspace or an Enter that got through would change the text.
    testing_support::InPreview(
        preview, QStringLiteral("var t = document.getElementById('t'); t.focus(); t.setSelectionRange(3, 3)"));
    const QString value = QStringLiteral("document.getElementById('t').value");
    for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        QTest::keyClick(input, key);
        EXPECT_EQ(testing_support::InPreview(preview, value).toString(), QStringLiteral("abc"));
    }
    QTest::keyClick(input, Qt::Key_X);
    QString typed;
    for (int tries = 0; tries < 50 && typed != QLatin1String("abcx"); ++tries) {
        QTest::qWait(100);
        typed = testing_support::InPreview(preview, value).toString();
    }
    EXPECT_EQ(typed, QStringLiteral("abcx")) << "other keys still reach the page";

    QSignalSpy navigated(preview.page(), &QWebEnginePage::urlChanged);
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(20, 100));
    QTest::qWait(300);
    EXPECT_TRUE(navigated.isEmpty()) << "the left button's release never follows a link";
    EXPECT_EQ(preview.page()->url(), shown);
}

// A page whose layout crashes the engine (tables nested thousands deep) or takes very long: the
// window answers meanwhile, and the next page shows at once.
TEST(Chtmlpreview, AHeavyPageKeepsNeitherTheWindowNorTheNextPageWaiting)
{
    QTemporaryDir folder;
    QByteArray deep;
    for (int i = 0; i < 3000; ++i)
        deep += "<table><tr><td>";
    deep += "deep";
    QByteArray wide = "<body>";
    for (int i = 0; i < 60000; ++i)
        wide += "<div style=\"display:inline-block;width:3px\"><table><tr><td>" + QByteArray::number(i)
                + "</td></tr></table></div>";
    const struct {
        const char* name;
        QByteArray html;
    } kCases[] = {{"tables nested 3000 deep", deep}, {"a long layout", wide}};
    Chtmlpreview preview;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        preview.Navigate2(WriteMht(folder, c.html, QStringLiteral("heavy.mht")));
        // The window serves a timer while the page loads.
        QElapsedTimer waited;
        waited.start();
        QEventLoop answered;
        QTimer::singleShot(50, &answered, &QEventLoop::quit);
        answered.exec();
        EXPECT_LT(waited.elapsed(), 1000);
        QTest::qWait(Chtmlpreview::kStuckMs + 100);
        preview.Navigate2(WriteMht(folder, "<p>Next item</p>", QStringLiteral("next.mht")));
        EXPECT_TRUE(testing_support::PreviewText(preview).contains(QStringLiteral("Next item")));
    }
}

// Pages asked for while one loads (the user moving down the list): the pane ends on the last one,
// whichever stage the earlier load had reached.
TEST(Chtmlpreview, PagesAskedForInQuickSuccessionEndOnTheLast)
{
    QTemporaryDir folder;
    QByteArray long_;
    for (int i = 0; i < 20000; ++i)
        long_ += "<p>Line " + QByteArray::number(i) + "</p>";
    const QString pages[] = {WriteMht(folder, long_, QStringLiteral("first.mht")),
                             WriteMht(folder, "<p>Second item</p>", QStringLiteral("second.mht")),
                             WriteMht(folder, "<p>Third item</p>", QStringLiteral("third.mht"))};
    for (const int apartMs : {0, 10, 30, 60, 120}) {
        SCOPED_TRACE(apartMs);
        Chtmlpreview preview;
        preview.resize(640, 480);
        preview.show();
        for (const QString& page : pages) {
            preview.Navigate2(page);
            QTest::qWait(apartMs);
        }
        EXPECT_TRUE(testing_support::PreviewText(preview).contains(QStringLiteral("Third item")));
    }
}
