#include "platform/mailformat/MailTextDocument.h"

#include <QAbstractTextDocumentLayout>

#include "platform/mailformat/MailImageHandler.h"

namespace mailformat {

MailTextDocument::MailTextDocument(QObject* parent) : QTextDocument(parent)
{
    // #14: Qt's own image handler opens the file an image names when its resource is missing.
    documentLayout()->registerHandler(QTextFormat::ImageObject, new MailImageHandler(this));
}

void MailTextDocument::SetResources(const MailResources& resources)
{
    m_resources = resources;
    m_images.clear();
    m_decodedBytes = 0;
}

QVariant MailTextDocument::loadResource(int type, const QUrl& name)
{
    // Never the base class: it reads local files, and a mail must not reach outside itself.
    if (type == QTextDocument::ImageResource) {
        // Nothing for a name the mail does not hold: a background then stays plain, and an
        // image shows as missing (MailImageHandler).
        const QImage image = Image(name);
        return image.isNull() ? QVariant() : QVariant(image);
    }
    if (type == QTextDocument::StyleSheetResource)
        return QString::fromUtf8(m_resources.Resolve(name));
    return QString();
}

QImage MailTextDocument::Image(const QUrl& name)
{
    const auto cached = m_images.constFind(name);
    if (cached != m_images.constEnd())
        return cached.value();
    QImage image;
    if (m_decodedBytes < kMaxDecodedBytes)
        image = MailImageHandler::Decode(m_resources.Resolve(name));
    if (m_decodedBytes + image.sizeInBytes() > kMaxDecodedBytes)
        image = QImage();
    m_decodedBytes += image.sizeInBytes();
    m_images.insert(name, image);
    return image;
}

}  // namespace mailformat
