#pragma once
// An item of a PST/OST file.
#include "platform/mailapi/PffFile.h"
#include "platform/mailapi/StoreSource.h"

namespace platform::mailapi {

class PffMessage : public MessageSource {
public:
    // `depth`: how many attached items this item lies inside (0 for an item of a folder).
    PffMessage(std::shared_ptr<PffFile> file, PffItemPtr item, QByteArray storeKey, int depth = 0);

    Variant Field(ItemField field) override;
    int AttachmentCount() override;
    std::shared_ptr<AttachmentSource> Attachment(int index) override;
    mailformat::MailContent Content() override;

private:
    using BodySizeGetter = int (*)(libpff_item_t*, size_t*, libpff_error_t**);
    using BodyGetter = int (*)(libpff_item_t*, uint8_t*, size_t, libpff_error_t**);

    QByteArray RtfBody();
    QByteArray HtmlBody();
    QByteArray ReadBody(BodySizeGetter sizeOf, BodyGetter read);
    std::shared_ptr<const mailformat::MailContent> Master();

    std::shared_ptr<PffFile> m_file;  // first: outlives the item
    PffItemPtr m_item;
    QByteArray m_storeKey;
    int m_depth = 0;
};

}  // namespace platform::mailapi
