#pragma once
// What an item of a PST/OST file holds beyond its subject, times and bodies: the recipients with
// their addresses, the sender's SMTP address, and the fields of appointments, contacts,
// distribution lists and tasks, many of which are named properties (found through the store's
// name-to-id map by property set and number). Used under MailApiLock, like all of libpff.
#include "platform/mailapi/PffFile.h"
#include "platform/mailformat/MailContent.h"

#include <QUuid>

#include <optional>

namespace platform::mailapi {

class PffItemDetails {
public:
    // Fills `content`'s sender address, recipients and the fields of the item's kind (by its
    // messageClass, which must be set).
    static void Read(libpff_item_t* item, mailformat::MailContent& content);

    // A changed occurrence of a recurring appointment is kept as an attached item that holds only
    // what differs from its series: its subject, sender, place and attendees come from the series
    // (`master`) when it has none of its own. Other items are left as they are.
    static void CompleteOccurrence(mailformat::MailContent& occurrence,
                                   const mailformat::MailContent& master);

    // The named property (property set, numeric name) of the item's first record set; not found
    // when the item or the store's name-to-id map does not have it.
    static PffProperty NamedProperty(libpff_item_t* item, const QUuid& propertySet, quint32 name);

    // The values of a multi-valued binary property as stored: a count, the offsets, the values.
    static QList<QByteArray> BinaryValues(const QByteArray& data);

    // The person named by a one-off entry ID (display name and address); none for any other
    // entry ID or a damaged one.
    static std::optional<mailformat::MailRecipient> OneOffPerson(const QByteArray& entryId);
};

}  // namespace platform::mailapi
