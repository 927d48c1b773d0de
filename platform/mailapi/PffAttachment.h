#pragma once
// An attachment of an item of a PST/OST file.
#include "platform/mailapi/PffFile.h"
#include "platform/mailapi/StoreSource.h"

namespace platform::mailapi {

class PffAttachment : public AttachmentSource {
public:
    // `codepage`: that of the item the attachment belongs to, for its 8-bit names. `depth`: how
    // many attached items that item lies inside (0 for an item of a folder).
    PffAttachment(std::shared_ptr<PffFile> file, PffItemPtr item, QByteArray storeKey,
                  quint32 codepage = 0, int depth = 0);

    QString FileName() override;
    void SaveTo(const QString& path) override;
    std::shared_ptr<MessageSource> AttachedItem() override;
    // Name, type, content id and bytes (or the embedded item's content).
    mailformat::MailAttachment Read();
    // The item the attachment belongs to, when an attached item may take over fields from it
    // (see PffItemDetails::CompleteOccurrence); set before the first read.
    void SetMaster(std::shared_ptr<const mailformat::MailContent> master);

private:
    QByteArray Data();
    bool IsEmbeddedItem();
    std::shared_ptr<mailformat::MailContent> EmbeddedContent();

    std::shared_ptr<PffFile> m_file;  // first: outlives the item
    PffItemPtr m_item;
    QByteArray m_storeKey;
    quint32 m_codepage = 0;
    int m_depth = 0;
    std::shared_ptr<mailformat::MailContent> m_embedded;  // read once, see EmbeddedContent()
    std::shared_ptr<const mailformat::MailContent> m_master;
};

}  // namespace platform::mailapi
