#pragma once

#include <QHash>
#include <QImage>
#include <QTextDocument>
#include <QUrl>

#include "platform/mailformat/MailResources.h"

namespace mailformat {

// A text document for mail bodies: images and style sheets come only from the mail's own
// parts and from "data:" URLs in the mail. Nothing is read from the network or from local
// files, whatever the HTML names (an image, a background, a linked or imported style sheet):
// the document's resource is then empty (no value for an image, an empty style sheet), an
// image is drawn as MailImageHandler::MissingImage() and a background is left out. Images are
// drawn by MailImageHandler, never by Qt's own handler, which would read the named file when
// the resource is empty. Use from one thread at a time.
class MailTextDocument : public QTextDocument {
public:
    explicit MailTextDocument(QObject* parent = nullptr);

    // Replaces the parts the document may show; the images decoded for the previous ones go.
    void SetResources(const MailResources& resources);
    const MailResources& Resources() const { return m_resources; }

    // The most image memory one document decodes; images past it are left empty.
    static constexpr qint64 kMaxDecodedBytes = 256 * 1024 * 1024;

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QImage Image(const QUrl& name);

    MailResources m_resources;
    QHash<QUrl, QImage> m_images;
    qint64 m_decodedBytes = 0;
};

}  // namespace mailformat
