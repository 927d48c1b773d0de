#include "platform/mailapi/PffNodeTree.h"

#include "platform/dispatch/DispatchFailure.h"

namespace platform::mailapi {

bool PffItemReadable(libpff_item_t* item)
{
    PffError error;
    int sets = 0;
    return item != nullptr && libpff_item_get_number_of_record_sets(item, &sets, &error.error) == 1
           && sets > 0;
}

std::vector<quint32> PffChildIdentifiers(libpff_item_t* item, quint32 nodeType)
{
    std::vector<quint32> identifiers;
    PffError error;
    int count = 0;
    if (libpff_item_get_number_of_sub_items(item, &count, &error.error) != 1)
        return identifiers;
    for (int i = 0; i < count; ++i) {
        libpff_item_t* sub = nullptr;
        if (libpff_item_get_sub_item(item, i, &sub, &error.error) != 1 || sub == nullptr)
            continue;
        const PffItemPtr child(sub);
        uint32_t identifier = 0;
        if (libpff_item_get_identifier(sub, &identifier, &error.error) == 1
            && (identifier & 0x1Fu) == nodeType)
            identifiers.push_back(identifier);
    }
    return identifiers;
}

PffItemPtr PffItemByIdentifier(libpff_file_t* file, quint32 identifier, const QString& what)
{
    PffError error;
    libpff_item_t* found = nullptr;
    if (libpff_file_get_item_by_identifier(file, identifier, &found, &error.error) != 1
        || found == nullptr) {
        const QString detail = error.Text();
        throw dispatch::DispatchFailure(detail.isEmpty() ? what : what + QStringLiteral(": ") + detail);
    }
    return PffItemPtr(found);
}

}  // namespace platform::mailapi
