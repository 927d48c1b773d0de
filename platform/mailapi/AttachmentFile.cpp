#include "platform/mailapi/AttachmentFile.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/MhtFile.h"
#include "platform/system/FileWrites.h"

namespace platform::mailapi {

void WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        throw dispatch::DispatchFailure(QStringLiteral("The path cannot be empty."));
    // A short write never takes the file's name: on a full disk there is no empty or cut file
    // that looks saved (#15). The description is the system's reason alone ("No space left on
    // device"); the caller knows the path.
    if (const int error = SaveFileContents(path, bytes); error != 0)
        throw dispatch::DispatchFailure(qt_error_string(error));
}

void SaveAttachmentFile(const mailformat::MailAttachment& attachment, const QString& path)
{
    if (attachment.isEmbeddedItem) {
        if (attachment.embedded == nullptr)
            throw dispatch::DispatchFailure(QStringLiteral("The attached item cannot be read."));
        SaveMhtFile(*attachment.embedded, path);
        return;
    }
    WriteWholeFile(path, attachment.data);
}

}  // namespace platform::mailapi
