/*
 * Adapts one libpff item to the MessageSource interface: Field reads a single property on demand,
 * Content reads the whole item at once, and AttachmentCount and Attachment hand out its
 * attachments. Every public method first checks that the shared PffFile is still open, then reads
 * through the owned item handle. Each attachment gets the same file, store key and depth, the
 * parent's codepage, and a master copy of this item's content, so a changed occurrence of a
 * recurring appointment can take over what it lacks. Content builds that master once and shares it
 * across all its attachments, while Attachment builds one per call through Master.
 */
#include "platform/mailapi/PffMessage.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/dispatch/OleDate.h"
#include "platform/mailapi/Codepage.h"
#include "platform/mailapi/EntryId.h"
#include "platform/mailapi/PffAttachment.h"
#include "platform/mailapi/PffItemDetails.h"
#include "platform/mailformat/MemoHeader.h"

#include <QTimeZone>

namespace platform::mailapi {

namespace {

// Well-known MAPI property identifiers that the ReadPff helpers look up on the item.
constexpr quint32 kSubject = 0x0037;
constexpr quint32 kSentTime = 0x0039;
constexpr quint32 kMessageClass = 0x001A;
constexpr quint32 kSenderName = 0x0C1A;
constexpr quint32 kSenderAddress = 0x0C1F;
constexpr quint32 kDisplayBcc = 0x0E02;
constexpr quint32 kDisplayCc = 0x0E03;
constexpr quint32 kDisplayTo = 0x0E04;
constexpr quint32 kBody = 0x1000;
constexpr quint32 kCreationTime = 0x3007;
constexpr quint32 kModificationTime = 0x3008;
constexpr quint32 kInternetCodepage = 0x3FDE;

Variant TextOrEmpty(const QString& text)
{
    // A null string becomes an empty Variant, while an empty but non-null one stays text, so "no
    // value" and "" stay apart.
    return text.isNull() ? Variant() : Variant::FromText(text);
}

Variant TimeOrEmpty(quint64 fileTime)
{
    // A FILETIME of 0 counts as unset, so it never becomes an OLE date.
    return fileTime == 0 ? Variant() : Variant::FromDate(dispatch::FileTimeToOleDate(fileTime));
}

QDateTime TimeOf(quint64 fileTime)
{
    // Same rule as TimeOrEmpty: 0 gives an invalid QDateTime, any other value a UTC time.
    if (fileTime == 0)
        return {};
    return QDateTime::fromMSecsSinceEpoch(dispatch::FileTimeToMsSinceEpoch(fileTime),
                                          QTimeZone::utc());
}

// A subject may start with U+0001 and one character giving the length of its prefix.
QString Subject(libpff_item_t* item)
{
    QString subject = ReadPffText(item, kSubject);
    if (subject.size() >= 2 && subject[0] == QChar(1))
        subject = subject.mid(2);
    return subject;
}

}  // namespace

PffMessage::PffMessage(std::shared_ptr<PffFile> file, PffItemPtr item, QByteArray storeKey,
                       int depth)
    : m_file(std::move(file)),
      m_item(std::move(item)),
      m_storeKey(std::move(storeKey)),
      m_depth(depth)
{
}

QByteArray PffMessage::RtfBody()
{
    // The RTF size and copy functions of libpff are passed to ReadBody, which HtmlBody shares.
    return ReadBody(libpff_message_get_rtf_body_size, libpff_message_get_rtf_body);
}

QByteArray PffMessage::HtmlBody()
{
    return ReadBody(libpff_message_get_html_body_size, libpff_message_get_html_body);
}

// A body as its getters hand it out, without the NUL bytes that end it; "" when absent.
QByteArray PffMessage::ReadBody(BodySizeGetter sizeOf, BodyGetter read)
{
    size_t size = 0;
    PffError error;
    // A failed size query and a zero size both give "". Read failures are not raised as errors.
    if (sizeOf(m_item.get(), &size, &error.error) != 1 || size == 0)
        return {};
    // The buffer is exactly the reported size and is filled by the getter.
    QByteArray body(static_cast<qsizetype>(size), '\0');
    if (read(m_item.get(), reinterpret_cast<uint8_t*>(body.data()), size, &error.error) != 1)
        return {};
    // Example: the 5 bytes "<p>\0\0" become "<p>".
    while (!body.isEmpty() && body.back() == '\0')
        body.chop(1);
    return body;
}

Variant PffMessage::Field(ItemField field)
{
    // Checked before the item handle is touched.
    m_file->CheckOpen();
    libpff_item_t* item = m_item.get();
    switch (field) {
    case ItemField::Subject:
        return TextOrEmpty(Subject(item));
    case ItemField::Bcc:
        return TextOrEmpty(ReadPffText(item, kDisplayBcc));
    case ItemField::PlainBody:
        return TextOrEmpty(ReadPffText(item, kBody));
    case ItemField::Cc:
        return TextOrEmpty(ReadPffText(item, kDisplayCc));
    case ItemField::Created:
        return TimeOrEmpty(ReadPffFileTime(item, kCreationTime));
    case ItemField::Modified:
        return TimeOrEmpty(ReadPffFileTime(item, kModificationTime));
    case ItemField::MessageClass:
        return TextOrEmpty(ReadPffText(item, kMessageClass));
    case ItemField::SenderName:
        return TextOrEmpty(ReadPffText(item, kSenderName));
    case ItemField::Sent:
        return TimeOrEmpty(ReadPffFileTime(item, kSentTime));
    case ItemField::To:
        return TextOrEmpty(ReadPffText(item, kDisplayTo));
    case ItemField::RtfBody:
        // Each byte maps to one character. Unlike the other cases, this always gives text, even
        // when there is no RTF body.
        return Variant::FromText(QString::fromLatin1(RtfBody()));
    case ItemField::EntryId: {
        uint32_t id = 0;
        PffError error;
        // A missing identifier throws. The entry ID joins the store key with the node id, and
        // PffStore::FindMessage parses it back with the same key.
        if (libpff_item_get_identifier(item, &id, &error.error) != 1)
            throw dispatch::DispatchFailure(QStringLiteral("The item has no identifier."));
        return Variant::FromText(MakeEntryId(m_storeKey, id));
    }
    }
    // Reached only for an ItemField the switch does not list.
    return {};
}

int PffMessage::AttachmentCount()
{
    m_file->CheckOpen();
    int count = 0;
    PffError error;
    // A failed count throws here, while Content just lists no attachments.
    if (libpff_message_get_number_of_attachments(m_item.get(), &count, &error.error) != 1)
        throw dispatch::DispatchFailure(
            QStringLiteral("The attachments of the item cannot be read."));
    return count;
}

std::shared_ptr<AttachmentSource> PffMessage::Attachment(int index)
{
    m_file->CheckOpen();
    libpff_item_t* attachment = nullptr;
    PffError error;
    // A negative index is rejected before libpff is called. Any libpff failure or null handle
    // throws.
    if (index < 0
        || libpff_message_get_attachment(m_item.get(), index, &attachment, &error.error) != 1
        || attachment == nullptr)
        throw dispatch::DispatchFailure(QStringLiteral("The attachment cannot be read."));
    // The attachment handle's ownership passes to PffItemPtr. The attachment gets the parent's
    // codepage and this item's depth.
    auto source = std::make_shared<PffAttachment>(m_file, PffItemPtr(attachment), m_storeKey,
                                                  ReadPffCodepage(m_item.get()), m_depth);
    // Master is rebuilt on every call. It is null unless this item is an appointment.
    source->SetMaster(Master());
    return source;
}

// What an attached item can take over from this item: a changed occurrence of a recurring
// appointment has only what differs from its series.
std::shared_ptr<const mailformat::MailContent> PffMessage::Master()
{
    libpff_item_t* item = m_item.get();
    auto master = std::make_shared<mailformat::MailContent>();
    // Only the message class is read first, so items that are not appointments cost one property
    // read.
    master->messageClass = ReadPffText(item, kMessageClass);
    using mailformat::MemoHeader;
    if (MemoHeader::KindOf(master->messageClass) != MemoHeader::Kind::Appointment)
        return nullptr;
    // Only the fields CompleteOccurrence can take over, plus the details, are filled.
    master->subject = Subject(item);
    master->senderName = ReadPffText(item, kSenderName);
    master->to = ReadPffText(item, kDisplayTo);
    master->cc = ReadPffText(item, kDisplayCc);
    PffItemDetails::Read(item, *master);
    return master;
}

mailformat::MailContent PffMessage::Content()
{
    m_file->CheckOpen();
    libpff_item_t* item = m_item.get();
    mailformat::MailContent c;
    c.senderName = ReadPffText(item, kSenderName);
    c.senderAddress = ReadPffText(item, kSenderAddress);
    c.to = ReadPffText(item, kDisplayTo);
    c.cc = ReadPffText(item, kDisplayCc);
    c.bcc = ReadPffText(item, kDisplayBcc);
    c.subject = Subject(item);
    c.sent = TimeOf(ReadPffFileTime(item, kSentTime));
    c.created = TimeOf(ReadPffFileTime(item, kCreationTime));
    c.modified = TimeOf(ReadPffFileTime(item, kModificationTime));
    // Must be set before PffItemDetails::Read, which picks the fields by message class.
    c.messageClass = ReadPffText(item, kMessageClass);
    c.htmlBody = HtmlBody();
    // The codepage is read as an integer and mapped to the charset name used for the HTML body.
    c.htmlCharset = CharsetOfCodepage(static_cast<quint32>(ReadPffInt(item, kInternetCodepage)));
    c.rtfBody = RtfBody();
    c.plainBody = ReadPffText(item, kBody);
    PffItemDetails::Read(item, c);
    // A snapshot taken before attachments are appended, so the master holds none. All attachments
    // share it.
    const auto master = std::make_shared<const mailformat::MailContent>(c);
    int count = 0;
    PffError error;
    // A failed count leaves the attachment list empty instead of throwing.
    if (libpff_message_get_number_of_attachments(item, &count, &error.error) == 1) {
        for (int i = 0; i < count; ++i) {
            libpff_item_t* attachment = nullptr;
            // Attachments that cannot be opened are skipped, so the list can be shorter than the
            // count.
            if (libpff_message_get_attachment(item, i, &attachment, nullptr) != 1
                || attachment == nullptr)
                continue;
            PffAttachment source(m_file, PffItemPtr(attachment), m_storeKey, ReadPffCodepage(item),
                                 m_depth);
            source.SetMaster(master);
            // What each attachment reads is appended in index order.
            c.attachments.append(source.Read());
        }
    }
    return c;
}

}  // namespace platform::mailapi
