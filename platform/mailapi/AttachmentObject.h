#pragma once
// An attachment: save to a file (11, full path), file name (104), and the item it holds (112: an
// item object, none when the attachment is a file).
#include "platform/mailapi/StoreBoundObject.h"

namespace platform::mailapi {

class AttachmentObject : public StoreBoundObject {
public:
    AttachmentObject(std::shared_ptr<const MailLibraryOptions> library,
                     std::shared_ptr<StoreSource> store,
                     std::shared_ptr<AttachmentSource> attachment)
        : StoreBoundObject(std::move(library), std::move(store)),
          m_attachment(std::move(attachment))
    {
    }

protected:
    QString Kind() const override { return QStringLiteral("Attachment"); }
    Variant CallOpen(DISPID dispid, WORD kind, const std::vector<Variant>& args) override;

private:
    std::shared_ptr<AttachmentSource> m_attachment;
};

}  // namespace platform::mailapi
