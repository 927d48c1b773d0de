#pragma once
// An item's attachment collection: count (80), first (0x6002000B) and next (0x6002000D)
// attachment; none after the last.
#include "platform/mailapi/StoreBoundObject.h"

namespace platform::mailapi {

class AttachmentCollectionObject : public StoreBoundObject {
public:
    AttachmentCollectionObject(std::shared_ptr<const MailLibraryOptions> library,
                               std::shared_ptr<StoreSource> store,
                               std::shared_ptr<MessageSource> message)
        : StoreBoundObject(std::move(library), std::move(store)),
          m_message(std::move(message))
    {
    }

protected:
    QString Kind() const override { return QStringLiteral("Attachments"); }
    Variant CallOpen(DISPID dispid, WORD kind, const std::vector<Variant>& args) override;

private:
    Variant At(int index);

    std::shared_ptr<MessageSource> m_message;
    int m_cursor = 0;
};

}  // namespace platform::mailapi
