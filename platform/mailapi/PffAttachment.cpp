#include "platform/mailapi/PffAttachment.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/AttachmentFile.h"
#include "platform/mailapi/MemoryMessage.h"
#include "platform/mailapi/PffItemDetails.h"
#include "platform/mailapi/PffMessage.h"

#include <limits>

namespace platform::mailapi {

namespace {

constexpr quint32 kDisplayName = 0x3001;
constexpr quint32 kFileName = 0x3704;
constexpr quint32 kLongFileName = 0x3707;
constexpr quint32 kMimeTag = 0x370E;
constexpr quint32 kContentId = 0x3712;
constexpr quint32 kContentLocation = 0x3713;
constexpr quint32 kAttachFlags = 0x3714;
constexpr qint64 kMhtmlReference = 0x4;
// Attached items inside attached items are read this deep and no deeper: a damaged or hostile
// store can nest them without end (an attachment whose item holds the same attachment again),
// and mail nests a few levels at most.
constexpr int kMaxAttachedItemDepth = 32;

}  // namespace

PffAttachment::PffAttachment(std::shared_ptr<PffFile> file, PffItemPtr item, QByteArray storeKey,
                             quint32 codepage, int depth)
    : m_file(std::move(file)),
      m_item(std::move(item)),
      m_storeKey(std::move(storeKey)),
      m_codepage(codepage),
      m_depth(depth)
{
}

QString PffAttachment::FileName()
{
    m_file->CheckOpen();
    // An attached item is named after its subject, as a reader knows it (its stored name is
    // often only "Untitled").
    if (IsEmbeddedItem()) {
        const auto embedded = EmbeddedContent();
        if (embedded != nullptr && !embedded->subject.trimmed().isEmpty())
            return embedded->subject.trimmed() + QStringLiteral(".mht");
    }
    for (quint32 tag : {kLongFileName, kFileName, kDisplayName}) {
        const QString name = ReadPffText(m_item.get(), tag, m_codepage);
        if (name.isEmpty())
            continue;
        // An attached mail item is saved as MHT: its name says so when it has no extension
        // of its own, so the saved file opens with a viewer.
        if (IsEmbeddedItem() && !name.contains(QLatin1Char('.')))
            return name + QStringLiteral(".mht");
        return name;
    }
    return QStringLiteral("");
}

bool PffAttachment::IsEmbeddedItem()
{
    int type = 0;
    PffError error;
    return libpff_attachment_get_type(m_item.get(), &type, &error.error) == 1
           && type == LIBPFF_ATTACHMENT_TYPE_ITEM;
}

QByteArray PffAttachment::Data()
{
    size64_t size = 0;
    PffError error;
    if (libpff_attachment_get_data_size(m_item.get(), &size, &error.error) != 1)
        throw dispatch::DispatchFailure(QStringLiteral("The attachment's data cannot be read."));
    if (size > static_cast<size64_t>(std::numeric_limits<int>::max()))
        throw dispatch::DispatchFailure(QStringLiteral("The attachment is too large."));
    QByteArray data(static_cast<qsizetype>(size), '\0');
    if (size == 0)
        return data;
    if (libpff_attachment_data_seek_offset(m_item.get(), 0, SEEK_SET, &error.error) < 0)
        throw dispatch::DispatchFailure(QStringLiteral("The attachment's data cannot be read."));
    const ssize_t read = libpff_attachment_data_read_buffer(
        m_item.get(), reinterpret_cast<uint8_t*>(data.data()), static_cast<size_t>(size),
        &error.error);
    if (read < 0 || static_cast<size64_t>(read) != size)
        throw dispatch::DispatchFailure(QStringLiteral("The attachment's data cannot be read."));
    return data;
}

mailformat::MailAttachment PffAttachment::Read()
{
    m_file->CheckOpen();
    mailformat::MailAttachment a;
    a.fileName = FileName();
    a.mimeType = ReadPffText(m_item.get(), kMimeTag, m_codepage);
    a.contentId = ReadPffText(m_item.get(), kContentId, m_codepage);
    a.contentLocation = ReadPffText(m_item.get(), kContentLocation, m_codepage);
    a.isInline = (ReadPffInt(m_item.get(), kAttachFlags) & kMhtmlReference) != 0;
    int type = 0;
    PffError error;
    if (libpff_attachment_get_type(m_item.get(), &type, &error.error) != 1)
        throw dispatch::DispatchFailure(QStringLiteral("The attachment's type cannot be read."));
    if (type == LIBPFF_ATTACHMENT_TYPE_DATA) {
        a.data = Data();
    } else if (type == LIBPFF_ATTACHMENT_TYPE_ITEM) {
        a.isEmbeddedItem = true;
        a.embedded = EmbeddedContent();
    } else {
        throw dispatch::DispatchFailure(
            QStringLiteral("The attachment is a reference to a file outside the store."));
    }
    return a;
}

std::shared_ptr<mailformat::MailContent> PffAttachment::EmbeddedContent()
{
    // libpff hands out an attachment's embedded item once per attachment handle: a second
    // request fails ("invalid number of sub nodes"). The content read the first time is kept
    // for every later save or print of this attachment.
    if (m_embedded != nullptr || m_depth >= kMaxAttachedItemDepth)
        return m_embedded;
    libpff_item_t* embedded = nullptr;
    PffError error;
    if (libpff_attachment_get_item(m_item.get(), &embedded, &error.error) == 1
        && embedded != nullptr) {
        m_embedded = std::make_shared<mailformat::MailContent>(
            PffMessage(m_file, PffItemPtr(embedded), m_storeKey, m_depth + 1).Content());
        if (m_master != nullptr)
            PffItemDetails::CompleteOccurrence(*m_embedded, *m_master);
    }
    return m_embedded;
}

void PffAttachment::SaveTo(const QString& path)
{
    SaveAttachmentFile(Read(), path);
}

std::shared_ptr<MessageSource> PffAttachment::AttachedItem()
{
    m_file->CheckOpen();
    if (!IsEmbeddedItem())
        return nullptr;
    // The attached item was read whole, its own attached items included, with the first look
    // at it: it is served from that copy.
    const auto content = EmbeddedContent();
    if (content == nullptr)
        return nullptr;
    return std::make_shared<MemoryMessage>(*content, QString());
}

void PffAttachment::SetMaster(std::shared_ptr<const mailformat::MailContent> master)
{
    m_master = std::move(master);
}

}  // namespace platform::mailapi
