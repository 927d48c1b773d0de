#include "platform/mailapi/ItemObject.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/AttachmentCollectionObject.h"
#include "platform/mailapi/ItemPrint.h"
#include "platform/mailapi/MhtFile.h"
#include "platform/spooler/Spooler.h"

#include <optional>

namespace platform::mailapi {

namespace {

std::optional<ItemField> FieldOf(DISPID dispid)
{
    switch (dispid) {
    case 0: return ItemField::Subject;
    case 9: return ItemField::Bcc;
    case 11: return ItemField::PlainBody;
    case 14: return ItemField::Cc;
    case 18: return ItemField::Created;
    case 29: return ItemField::Modified;
    case 30: return ItemField::MessageClass;
    case 52: return ItemField::SenderName;
    case 57: return ItemField::Sent;
    case 64: return ItemField::To;
    case 69: return ItemField::RtfBody;
    case 201: return ItemField::EntryId;
    default: return std::nullopt;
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
        if (dispid == 73)
            return Variant::FromObject(
                std::make_shared<AttachmentCollectionObject>(Library(), m_store, m_message));
    }
    if (IsMethod(kind) && dispid == 72) {
        SaveAs(Arg(args, 0).ToText(), Arg(args, 1).ToInt());
        return {};
    }
    if (IsMethod(kind) && dispid == 85) {
        PrintItemMemo(m_message->Content(), {PaperOf(Arg(args, 1)), Library()->printJobSink});
        return {};
    }
    NotFound();
}

}  // namespace platform::mailapi
