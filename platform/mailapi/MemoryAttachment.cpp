/*
 * Wraps a copy of one attachment of an in-memory item; an embedded item is opened as a new
 * MemoryMessage.
 */
#include "platform/mailapi/MemoryAttachment.h"

#include "platform/mailapi/AttachmentFile.h"
#include "platform/mailapi/MemoryMessage.h"

namespace platform::mailapi {

MemoryAttachment::MemoryAttachment(mailformat::MailAttachment attachment)
    : m_attachment(std::move(attachment))
{
}

void MemoryAttachment::SaveTo(const QString& path)
{
    SaveAttachmentFile(m_attachment, path);
}

std::shared_ptr<MessageSource> MemoryAttachment::AttachedItem()
{
    if (!m_attachment.isEmbeddedItem || m_attachment.embedded == nullptr)
        return nullptr;
    // Each call copies the embedded content into a fresh message with an empty EntryID.
    return std::make_shared<MemoryMessage>(*m_attachment.embedded, QString());
}

}  // namespace platform::mailapi
