#include "platform/mailapi/MemoryAttachment.h"

#include "platform/mailapi/AttachmentFile.h"

namespace platform::mailapi {

MemoryAttachment::MemoryAttachment(mailformat::MailAttachment attachment)
    : m_attachment(std::move(attachment))
{
}

void MemoryAttachment::SaveTo(const QString& path)
{
    SaveAttachmentFile(m_attachment, path);
}

}  // namespace platform::mailapi
