#pragma once
// Writing an attachment's content to a file, for every back-end. Data is written as it is; an
// embedded item is written as an MHT file. Failures throw DispatchFailure with a description.
#include "platform/mailformat/MailContent.h"

namespace platform::mailapi {

void SaveAttachmentFile(const mailformat::MailAttachment& attachment, const QString& path);
// Writes `bytes` to `path`, replacing what is there.
void WriteWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace platform::mailapi
