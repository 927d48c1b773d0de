/*
 * Thin wrappers over libpff's item and node-tree calls that turn failure into neutral values (-1,
 * 0, false or an empty pointer). The exception is PffItemByIdentifier, which throws a
 * DispatchFailure carrying libpff's error text. PffChildIdentifiers holds a PffChildCursor for the
 * duration of its pass over the children.
 */
#include "platform/mailapi/PffNodeTree.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/PffChildCursor.h"

#include <limits>

namespace platform::mailapi {

namespace {
constexpr quint32 kContentCount = 0x3602;
}  // namespace

int PffStatedItemCount(libpff_item_t* folder)
{
    // A missing count gives the default of -1. A value outside int's range also gives -1: for
    // example, 3,000,000,000.
    const qint64 count = ReadPffInt(folder, kContentCount, -1);
    return count >= 0 && count <= std::numeric_limits<int>::max() ? static_cast<int>(count) : -1;
}

bool PffItemReadable(libpff_item_t* item)
{
    PffError error;
    int sets = 0;
    // The null check comes first, so libpff is never called with null. An item with zero record
    // sets also counts as unreadable.
    return item != nullptr && libpff_item_get_number_of_record_sets(item, &sets, &error.error) == 1
           && sets > 0;
}

int PffChildCount(libpff_item_t* item)
{
    PffError error;
    int count = 0;
    // On failure the result is 0, so loops over the children run no times.
    if (libpff_item_get_number_of_sub_items(item, &count, &error.error) != 1)
        return 0;
    return count;
}

PffItemPtr PffChild(libpff_item_t* item, int index, quint32* identifier)
{
    PffError error;
    libpff_item_t* sub = nullptr;
    if (libpff_item_get_sub_item(item, index, &sub, &error.error) != 1 || sub == nullptr)
        return {};
    // Owned before the identifier is read, so a failure there still frees the child. `identifier`
    // is written only on success.
    PffItemPtr child(sub);
    uint32_t value = 0;
    if (libpff_item_get_identifier(sub, &value, &error.error) != 1)
        return {};
    *identifier = value;
    return child;
}

std::vector<quint32> PffChildIdentifiers(libpff_item_t* item, quint32 nodeType)
{
    std::vector<quint32> identifiers;
    const PffChildCursor cursor;
    const int count = PffChildCount(item);
    for (int i = 0; i < count; ++i) {
        quint32 identifier = 0;
        // The low 5 bits of a node id are its type. For example, 0x2224 & 0x1F = 0x04, a message.
        // Children that cannot be opened are skipped.
        if (PffChild(item, i, &identifier) && (identifier & 0x1Fu) == nodeType)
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
        // The message is `what` alone when libpff gave no text, otherwise "what: detail".
        throw dispatch::DispatchFailure(detail.isEmpty() ? what
                                                         : what + QStringLiteral(": ") + detail);
    }
    return PffItemPtr(found);
}

}  // namespace platform::mailapi
