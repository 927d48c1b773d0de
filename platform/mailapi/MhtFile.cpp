/*
 * Renders the content with WriteMht and writes the resulting bytes whole to `path` with
 * WriteWholeFile.
 */
#include "platform/mailapi/MhtFile.h"

#include "platform/mailapi/AttachmentFile.h"
#include "platform/mailformat/MhtWriter.h"

namespace platform::mailapi {

void SaveMhtFile(const mailformat::MailContent& content, const QString& path)
{
    WriteWholeFile(path, mailformat::WriteMht(content));
}

}  // namespace platform::mailapi
