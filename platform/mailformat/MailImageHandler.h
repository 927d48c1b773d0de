#pragma once
// Lays out and draws the images of a mail's text document. It takes every picture from the
// document's resources and never from the image's name: Qt's own image handler opens the named
// file itself when a resource comes back empty, and looks for "@2x" files beside it. A picture
// the document cannot give is drawn as the missing-image picture.
// Installed by MailTextDocument; used on the thread that uses the document.
#include <QImage>
#include <QObject>
#include <QTextObjectInterface>

namespace mailformat {

class MailImageHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit MailImageHandler(QObject* parent = nullptr);

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;

    // The picture shown for an image the mail does not hold: a grey frame, 16 by 16 pixels.
    static QImage MissingImage();
    // The image in `bytes` (any format Qt reads), or a null image when they hold none or a
    // larger one than a mail needs (more than kMaxPixels pixels).
    static QImage Decode(const QByteArray& bytes);

    static constexpr qint64 kMaxPixels = 16 * 1024 * 1024;

private:
    static QImage ImageFor(QTextDocument* doc, const QTextFormat& format);
};

}  // namespace mailformat
