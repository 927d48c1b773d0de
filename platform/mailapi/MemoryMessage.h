#pragma once
// An item of the in-memory store: its content and its EntryID. Also an attached item of any
// store, read whole with the item it is attached to (its EntryID is then empty).
#include "platform/mailapi/StoreSource.h"

namespace platform::mailapi {

class MemoryMessage : public MessageSource {
public:
    MemoryMessage(mailformat::MailContent content, QString entryId);

    Variant Field(ItemField field) override;
    int AttachmentCount() override;
    std::shared_ptr<AttachmentSource> Attachment(int index) override;
    mailformat::MailContent Content() override { return m_content; }

    const QString& EntryId() const { return m_entryId; }

private:
    mailformat::MailContent m_content;
    QString m_entryId;
};

}  // namespace platform::mailapi
