/*
 * Sizes and paints a QTextDocument's images using only the document's resources. ImageFor fetches
 * the resource named by the image format and accepts a QImage, a QPixmap on the application's
 * thread, or raw bytes decoded under a pixel cap; anything else becomes the shared missing-image
 * picture. intrinsicSize fills a missing width or height from the image's proportions, then scales
 * by the paint device's dpi over the screen's. drawObject paints the same image into the rectangle
 * the layout reserved.
 */
#include "platform/mailformat/MailImageHandler.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTextDocument>
#include <QThread>
#include <QUrl>

namespace mailformat {
namespace {

// At 4 bytes a pixel: 4 × 16 Mi / 1 Mi = 64 MiB, so the reader's own limit matches the kMaxPixels
// cap for 32-bit images.
constexpr int kMissingSide = 16;
// The reader refuses to allocate more than this for one image (in MiB).
constexpr int kAllocationLimitMiB = 4 * MailImageHandler::kMaxPixels / (1024 * 1024);

// The resolution an image's pixels are laid out at on the screen, as Qt's own handler takes it:
// a document painted on another device (a PDF writer) scales images by its resolution over this.
qreal ScreenDpi()
{
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        return 96;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return qRound(screen->logicalDotsPerInchY());
    }
    // Without a GUI application there is no screen to ask, so this fixed value is used.
    return 100;
}

// Drawn once and cached by MissingImage: a light grey fill, a darker border and two diagonals
// inset by 3 pixels.
QImage DrawMissingImage()
{
    QImage image(kMissingSide, kMissingSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xf0, 0xf0, 0xf0));
    QPainter painter(&image);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(0, 0, kMissingSide - 1, kMissingSide - 1);
    painter.drawLine(3, 3, kMissingSide - 4, kMissingSide - 4);
    painter.drawLine(3, kMissingSide - 4, kMissingSide - 4, 3);
    return image;
}

}  // namespace

MailImageHandler::MailImageHandler(QObject* parent) : QObject(parent)
{
}

QImage MailImageHandler::MissingImage()
{
    static const QImage image = DrawMissingImage();
    return image;
}

QImage MailImageHandler::Decode(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    // QBuffer takes a pointer to a modifiable array, hence the local.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kAllocationLimitMiB);
    const QSize size = reader.size();
    // The size from the image header is checked before decoding, so an oversized image is rejected
    // without allocating its pixels.
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPixels)
        return {};
    QImage image = reader.read();
    // Catches formats whose header gave no valid size. For example, 5000 × 4000 = 20,000,000 is
    // more than 16,777,216.
    if (qint64(image.width()) * image.height() > kMaxPixels)
        return {};
    return image;
}

QImage MailImageHandler::ImageFor(QTextDocument* doc, const QTextFormat& format)
{
    const QVariant data = doc->resource(QTextDocument::ImageResource,
                                        QUrl(format.toImageFormat().name()));
    QImage image;
    // A QPixmap is converted only on the application's main thread, where pixmaps may be used; on
    // any other thread it counts as missing.
    if (data.userType() == QMetaType::QImage)
        image = data.value<QImage>();
    else if (data.userType() == QMetaType::QPixmap
             && QThread::currentThread() == QCoreApplication::instance()->thread())
        image = data.value<QPixmap>().toImage();
    else if (data.userType() == QMetaType::QByteArray)
        image = Decode(data.toByteArray());
    return image.isNull() ? MissingImage() : image;
}

QSizeF MailImageHandler::intrinsicSize(QTextDocument* doc, int, const QTextFormat& format)
{
    // The image's own size, or the width or height the HTML gives with the other one in the
    // image's proportions.
    const QTextImageFormat imageFormat = format.toImageFormat();
    const bool hasWidth = imageFormat.hasProperty(QTextFormat::ImageWidth);
    const bool hasHeight = imageFormat.hasProperty(QTextFormat::ImageHeight);
    // For an image of 400 × 300 with only width=200 in the HTML, the height becomes round(200 ×
    // 300 / 400) = 150.
    QSize size(qRound(imageFormat.width()), qRound(imageFormat.height()));
    if (!hasWidth || !hasHeight) {
        const QSizeF source = ImageFor(doc, format).deviceIndependentSize();
        if (!hasWidth)
            size.setWidth(hasHeight ? qRound(size.height() * source.width() / source.height())
                                    : qRound(source.width()));
        if (!hasHeight)
            size.setHeight(hasWidth ? qRound(size.width() * source.height() / source.width())
                                    : qRound(source.height()));
    }
    // On a 1200 dpi PDF writer with a 96 dpi screen, a 150-pixel height becomes 150 × 12.5 = 1875
    // device units, so the printed image keeps its on-screen size.
    if (const QPaintDevice* device = doc->documentLayout()->paintDevice())
        size *= device->logicalDpiY() / ScreenDpi();
    return QSizeF(size);
}

void MailImageHandler::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int,
                                  const QTextFormat& format)
{
    const QImage image = ImageFor(doc, format);
    // The whole source image is scaled into the rectangle that intrinsicSize reserved.
    painter->drawImage(rect, image, QRectF(image.rect()));
}

}  // namespace mailformat
