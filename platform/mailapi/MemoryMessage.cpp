/*
 * Answers item properties from the message's own copy of its content. Text fields that were never
 * set and invalid dates read as an empty Variant; set ones become text or OLE dates. Each request
 * for an attachment returns a new MemoryAttachment holding its own copy.
 */
#include "platform/mailapi/MemoryMessage.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/dispatch/OleDate.h"
#include "platform/mailapi/MemoryAttachment.h"

namespace platform::mailapi {

namespace {

Variant TextOrEmpty(const QString& text)
{
    // isNull rather than isEmpty: a subject set to "" reads as "", while an unset one reads as
    // empty.
    return text.isNull() ? Variant() : Variant::FromText(text);
}

Variant DateOrEmpty(const QDateTime& time)
{
    return time.isValid() ? Variant::FromDate(dispatch::ToOleDate(time)) : Variant();
}

}  // namespace

MemoryMessage::MemoryMessage(mailformat::MailContent content, QString entryId)
    : m_content(std::move(content)),
      m_entryId(std::move(entryId))
{
}

Variant MemoryMessage::Field(ItemField field)
{
    switch (field) {
    case ItemField::Subject:
        return TextOrEmpty(m_content.subject);
    case ItemField::Bcc:
        return TextOrEmpty(m_content.bcc);
    case ItemField::PlainBody:
        return TextOrEmpty(m_content.plainBody);
    case ItemField::Cc:
        return TextOrEmpty(m_content.cc);
    case ItemField::Created:
        return DateOrEmpty(m_content.created);
    case ItemField::Modified:
        return DateOrEmpty(m_content.modified);
    case ItemField::MessageClass:
        return TextOrEmpty(m_content.messageClass);
    case ItemField::SenderName:
        return TextOrEmpty(m_content.senderName);
    case ItemField::Sent:
        return DateOrEmpty(m_content.sent);
    case ItemField::To:
        return TextOrEmpty(m_content.to);
    case ItemField::RtfBody:
        // Always text: an empty RTF body gives "" rather than an empty value, and each byte is
        // read as one Latin-1 character.
        return Variant::FromText(QString::fromLatin1(m_content.rtfBody));
    case ItemField::EntryId:
        // An attached item's empty EntryID still comes back as text, not as an empty value.
        return Variant::FromText(m_entryId);
    }
    return {};
}

int MemoryMessage::AttachmentCount()
{
    return static_cast<int>(m_content.attachments.size());
}

std::shared_ptr<AttachmentSource> MemoryMessage::Attachment(int index)
{
    if (index < 0 || index >= AttachmentCount())
        throw dispatch::DispatchFailure(QStringLiteral("The attachment index is out of range."));
    // Each call copies the attachment, so two calls for the same index give separate objects.
    return std::make_shared<MemoryAttachment>(m_content.attachments[index]);
}

}  // namespace platform::mailapi
