#include "platform/mailapi/AttachmentFile.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/MhtFile.h"

#include <QSaveFile>

namespace platform::mailapi {

void WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        throw dispatch::DispatchFailure(QStringLiteral("The path cannot be empty."));
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw dispatch::DispatchFailure(
            QStringLiteral("Cannot write the file \"%1\": %2").arg(path, file.errorString()));
}

void SaveAttachmentFile(const mailformat::MailAttachment& attachment, const QString& path)
{
    if (attachment.isEmbeddedItem) {
        if (attachment.embedded == nullptr)
            throw dispatch::DispatchFailure(
                QStringLiteral("The attached item cannot be read."));
        SaveMhtFile(*attachment.embedded, path);
        return;
    }
    WriteWholeFile(path, attachment.data);
}

}  // namespace platform::mailapi
