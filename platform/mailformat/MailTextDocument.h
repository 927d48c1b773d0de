#pragma once

#include <QTextDocument>

#include "platform/mailformat/MailResources.h"

namespace mailformat {

// A text document for mail bodies: images and style sheets come only from the mail's own
// parts. Nothing is read from the network or from local files, whatever the HTML names;
// an unknown reference shows as a missing image. Use from one thread at a time.
class MailTextDocument : public QTextDocument {
public:
    explicit MailTextDocument(QObject* parent = nullptr);

    void SetResources(const MailResources& resources) { m_resources = resources; }
    const MailResources& Resources() const { return m_resources; }

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    MailResources m_resources;
};

}  // namespace mailformat
