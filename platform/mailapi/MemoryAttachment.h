/*
 * An AttachmentSource that holds its attachment by value and reads the file name straight from it.
 */
#pragma once
// An attachment of an in-memory item.
#include "platform/mailapi/StoreSource.h"

namespace platform::mailapi {

class MemoryAttachment : public AttachmentSource {
public:
    explicit MemoryAttachment(mailformat::MailAttachment attachment);
    QString FileName() override { return m_attachment.fileName; }
    void SaveTo(const QString& path) override;
    std::shared_ptr<MessageSource> AttachedItem() override;

private:
    mailformat::MailAttachment m_attachment;
};

}  // namespace platform::mailapi
