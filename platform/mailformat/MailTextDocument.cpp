#include "platform/mailformat/MailTextDocument.h"

#include <QImage>
#include <QUrl>

namespace mailformat {

MailTextDocument::MailTextDocument(QObject* parent) : QTextDocument(parent) {}

QVariant MailTextDocument::loadResource(int type, const QUrl& name)
{
    // The base class would read local files; a mail must not reach outside itself.
    const QByteArray data = m_resources.Resolve(name);
    if (type == QTextDocument::ImageResource) {
        QImage image;
        if (!data.isEmpty())
            image.loadFromData(data);
        return image;
    }
    if (type == QTextDocument::StyleSheetResource)
        return QString::fromUtf8(data);
    return {};
}

}  // namespace mailformat
