#include "platform/mailapi/ItemObject.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/AttachmentCollectionObject.h"
#include "platform/mailapi/DispatchIds.h"
#include "platform/mailapi/ItemPrint.h"
#include "platform/mailapi/MailApiLock.h"
#include "platform/mailapi/MhtFile.h"
#include "platform/spooler/Spooler.h"

#include <optional>

namespace platform::mailapi {

using namespace dispid;

namespace {

std::optional<ItemField> FieldOf(DISPID dispid)
{
    switch (dispid) {
    case kItemSubject:
        return ItemField::Subject;
    case kItemBcc:
        return ItemField::Bcc;
    case kItemPlainBody:
        return ItemField::PlainBody;
    case kItemCc:
        return ItemField::Cc;
    case kItemCreated:
        return ItemField::Created;
    case kItemModified:
        return ItemField::Modified;
    case kItemClass:
        return ItemField::MessageClass;
    case kItemSender:
        return ItemField::SenderName;
    case kItemSent:
        return ItemField::Sent;
    case kItemTo:
        return ItemField::To;
    case kItemRtfBody:
        return ItemField::RtfBody;
    case kItemEntryId:
        return ItemField::EntryId;
    default:
        return std::nullopt;
    }
}

// The paper a print is laid out on: the paper code (DMPAPER_LETTER or DMPAPER_A4) its caller
// gives after the parent window; A4 when there is none.
QPageSize::PageSizeId PaperOf(const Variant& paper)
{
    return paper.ToInt() == DMPAPER_LETTER ? QPageSize::Letter : QPageSize::A4;
}

}  // namespace

void ItemObject::SaveAs(const QString& path, int type)
{
    if (type != kSaveAsMht)
        throw dispatch::DispatchFailure(
            QStringLiteral("Saving an item as file type %1 is not supported.").arg(type));
    if (path.isEmpty())
        throw dispatch::DispatchFailure(QStringLiteral("The path cannot be empty."));
    SaveMhtFile(m_message->Content(), path);
}

Variant ItemObject::CallOpen(DISPID dispid, WORD kind, const std::vector<Variant>& args)
{
    if (IsGet(kind)) {
        if (const auto field = FieldOf(dispid))
            return m_message->Field(*field);
        if (dispid == kItemAttachments)
            return Variant::FromObject(
                std::make_shared<AttachmentCollectionObject>(Library(), m_store, m_message));
    }
    if (IsMethod(kind) && dispid == kItemSaveAs) {
        SaveAs(Arg(args, 0).ToText(), Arg(args, 1).ToInt());
        return {};
    }
    if (IsMethod(kind) && dispid == kItemPrint) {
        const mailformat::MailContent content = m_message->Content();
        // After the paper the caller may give the job's own parameters: the job goes to the
        // port with them, whichever job another thread has set up on the printer meanwhile.
        const ItemPrintJob job{PaperOf(Arg(args, 1)), Library()->printJobSink,
                               Arg(args, 2).ToText()};
        // The page is laid out and printed from a copy of the item: the store is free meanwhile.
        RunWithoutMailApiLock([&content, &job] { PrintItemMemo(content, job); });
        return {};
    }
    NotFound();
}

}  // namespace platform::mailapi
