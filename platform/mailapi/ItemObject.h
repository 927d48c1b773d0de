#pragma once
// An item: its text and date properties, save as file (72, MHT type 1027), attachment
// collection (73), print (85: the parent window, then the paper code, DMPAPER_LETTER or A4 by
// default; the job goes to the library's print job sink) and EntryID (201). An absent property
// reads as an empty value, which callers receive as "", 0 or the date 0.
#include "platform/mailapi/StoreBoundObject.h"

namespace platform::mailapi {

class ItemObject : public StoreBoundObject {
public:
    ItemObject(std::shared_ptr<const MailLibraryOptions> library,
               std::shared_ptr<StoreSource> store, std::shared_ptr<MessageSource> message)
        : StoreBoundObject(std::move(library), std::move(store)),
          m_message(std::move(message))
    {
    }

protected:
    QString Kind() const override { return QStringLiteral("Item"); }
    Variant CallOpen(DISPID dispid, WORD kind, const std::vector<Variant>& args) override;

private:
    void SaveAs(const QString& path, int type);

    std::shared_ptr<MessageSource> m_message;
};

}  // namespace platform::mailapi
