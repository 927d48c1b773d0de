/*
 * Fills a MailContent from a libpff item: the sender and recipients always, then appointment,
 * contact, distribution list or task fields chosen by the kind of its message class. Plain
 * properties are read by tag. Named properties are found by scanning the item's first record set
 * for an entry whose name-to-id map gives a numeric name and a property set GUID equal to the ones
 * asked for. A distribution list's members are decoded from multi-valued binary properties that
 * hold one-off entry IDs. CompleteOccurrence then fills the empty fields of an occurrence from its
 * master's content, which must already have been read.
 */
#include "platform/mailapi/PffItemDetails.h"

#include "platform/dispatch/OleDate.h"
#include "platform/mailformat/MemoHeader.h"

#include <QtEndian>

#include <tuple>

namespace platform::mailapi {

namespace {

using mailformat::MailContent;
using mailformat::MailLabelledText;
using mailformat::MailRecipient;
using Kind = mailformat::MemoHeader::Kind;

// Property sets of the named properties; StoredGuid turns each into stored byte order before
// NamedProperty compares it byte for byte.
const QUuid kAppointmentSet(0x00062002, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
const QUuid kTaskSet(0x00062003, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
const QUuid kAddressSet(0x00062004, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);

// Value types are checked before any bytes are decoded, so a property of an unexpected type reads
// as absent.
constexpr quint32 kTypeInt32 = 0x0003;
constexpr quint32 kTypeDouble = 0x0005;
constexpr quint32 kTypeBoolean = 0x000B;
constexpr quint32 kTypeString8 = 0x001E;
constexpr quint32 kTypeUnicode = 0x001F;
constexpr quint32 kTypeFileTime = 0x0040;

// Properties of the item.
constexpr quint32 kSentRepresentingName = 0x0042;
constexpr quint32 kSentRepresentingEmail = 0x0065;
constexpr quint32 kStartDate = 0x0060;
constexpr quint32 kEndDate = 0x0061;
constexpr quint32 kSenderName = 0x0C1A;
constexpr quint32 kSenderEmail = 0x0C1F;
constexpr quint32 kDisplayName = 0x3001;
constexpr quint32 kGivenName = 0x3A06;
constexpr quint32 kMiddleName = 0x3A44;
constexpr quint32 kSurname = 0x3A11;
constexpr quint32 kCompanyName = 0x3A16;
constexpr quint32 kJobTitle = 0x3A17;
constexpr quint32 kSenderSmtp = 0x5D01;
constexpr quint32 kSentRepresentingSmtp = 0x5D02;

// Properties of a row of the recipient table.
constexpr quint32 kRecipientType = 0x0C15;
constexpr quint32 kEmailAddress = 0x3003;
constexpr quint32 kSmtpAddress = 0x39FE;
constexpr quint32 kRecipientFlags = 0x5FFD;
// Bit of a recipient row's flags that marks the meeting organizer.
constexpr qint64 kRecipientIsOrganizer = 0x0002;

// Named properties of appointments.
constexpr quint32 kLocation = 0x8208;
constexpr quint32 kAppointmentStart = 0x820D;
constexpr quint32 kAppointmentEnd = 0x820E;
constexpr quint32 kRecurrencePattern = 0x8232;

// Named properties of contacts and distribution lists.
struct EmailSlot {
    // One slot per contact e-mail address, three in all, each with its name, address and original
    // display name.
    quint32 displayName, address, originalDisplayName;
};
constexpr EmailSlot kEmailSlots[] = {
    {0x8080, 0x8083, 0x8084}, {0x8090, 0x8093, 0x8094}, {0x80A0, 0x80A3, 0x80A4}};
constexpr quint32 kListName = 0x8053;
constexpr quint32 kListOneOffMembers = 0x8054;
constexpr quint32 kListMembers = 0x8055;

// Named properties of tasks.
constexpr quint32 kTaskStatus = 0x8101;
constexpr quint32 kTaskPercentComplete = 0x8102;
constexpr quint32 kTaskStart = 0x8104;
constexpr quint32 kTaskDue = 0x8105;

struct Phone {
    quint32 tag;
    const char* label;
};
// In the order a contact's card shows them.
constexpr Phone kPhones[] = {{0x3A08, "Business Phone"},
                             {0x3A1B, "Business Phone 2"},
                             {0x3A24, "Business Fax"},
                             {0x3A09, "Home Phone"},
                             {0x3A2F, "Home Phone 2"},
                             {0x3A25, "Home Fax"},
                             {0x3A1C, "Mobile Phone"},
                             {0x3A21, "Pager"},
                             {0x3A1E, "Car Phone"},
                             {0x3A2E, "Assistant's Phone"},
                             {0x3A57, "Company Main Phone"},
                             {0x3A1A, "Primary Phone"},
                             {0x3A1F, "Other Phone"},
                             {0x3A23, "Other Fax"},
                             {0x3A02, "Callback"},
                             {0x3A1D, "Radio"},
                             {0x3A2D, "ISDN"},
                             {0x3A2C, "Telex"},
                             {0x3A4B, "TTY/TDD Phone"}};

struct PostalAddress {
    const char* label;
    quint32 whole;  // named: the address as one text
    quint32 street, city, state, postalCode, country;
};
// When the named whole-address text is empty, the address is built from the street, city, state,
// postal code and country tags.
constexpr PostalAddress kPostalAddresses[] = {
    {"Business Address", 0x801B, 0x3A29, 0x3A27, 0x3A28, 0x3A2A, 0x3A26},
    {"Home Address", 0x801A, 0x3A5D, 0x3A59, 0x3A5C, 0x3A5B, 0x3A5A},
    {"Other Address", 0x801C, 0x3A63, 0x3A5F, 0x3A62, 0x3A61, 0x3A60}};

// The one-off entry ID's provider: {A41F2B81-A3BE-1910-9D6E-00DD010F5402} as stored.
const QByteArray kOneOffProvider = QByteArray::fromHex("812b1fa4bea310199d6e00dd010f5402");
// Bit of the one-off flags word meaning that its strings are UTF-16.
constexpr quint16 kOneOffUnicode = 0x8000;

// A GUID in the byte order the store keeps it in.
QByteArray StoredGuid(const QUuid& uuid)
{
    // The first three fields are written little-endian and the last eight bytes are copied in
    // order.
    QByteArray bytes(16, '\0');
    auto* data = reinterpret_cast<uchar*>(bytes.data());
    qToLittleEndian<quint32>(uuid.data1, data);
    qToLittleEndian<quint16>(uuid.data2, data + 4);
    qToLittleEndian<quint16>(uuid.data3, data + 6);
    for (int i = 0; i < 8; ++i)
        data[8 + i] = uuid.data4[i];
    return bytes;
}

std::optional<qint64> IntOf(const PffProperty& p)
{
    // An Int32 needs four bytes and is read signed, and a boolean is its first byte; any other
    // type or shorter data gives nullopt, so callers fall back through value_or.
    if (p.found && p.valueType == kTypeInt32 && p.data.size() >= 4)
        return qFromLittleEndian<qint32>(p.data.constData());
    if (p.found && p.valueType == kTypeBoolean && !p.data.isEmpty())
        return static_cast<quint8>(p.data[0]);
    return std::nullopt;
}

QDateTime TimeOf(const PffProperty& p)
{
    if (!p.found || p.valueType != kTypeFileTime || p.data.size() < 8)
        return {};
    const quint64 fileTime = qFromLittleEndian<quint64>(p.data.constData());
    // A zero FILETIME counts as absent, the same as a missing property.
    if (fileTime == 0)
        return {};
    // The FILETIME is converted to milliseconds since the Unix epoch and placed in UTC.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(
        dispatch::FileTimeToMsSinceEpoch(fileTime), QTimeZone::utc());
    // 4501-01-01 stands for "none".
    return time.date().year() >= 4500 ? QDateTime() : time;
}

// `item`: the item the property belongs to, or whose recipient it describes.
QString TextOf(const PffProperty& p, libpff_item_t* item)
{
    return PffPropertyText(p, item).trimmed();
}

QString Lines(QString text)
{
    // CRLF is replaced first, so "a\r\nb" becomes "a\nb" rather than "a\n\nb".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.trimmed();
}

// The SMTP address when there is one. An Exchange address ("/o=...") is no use to a reader: a
// person who has a name is shown by it alone.
QString AddressOf(const QString& smtp, const QString& address, const QString& name)
{
    // With no SMTP address, "/o=Org/cn=Ann" and the name "Ann" give an empty address, so Ann is
    // shown by name; with an empty name, the Exchange address is kept.
    if (!smtp.isEmpty())
        return smtp;
    if (address.startsWith(QLatin1String("/o="), Qt::CaseInsensitive) && !name.isEmpty())
        return {};
    return address;
}

// The parts that are not empty, joined.
QString JoinParts(const QStringList& parts, QChar separator)
{
    QStringList kept;
    for (const QString& part : parts) {
        // Parts that are empty or whitespace are dropped, so {"Springfield", "", "12345"} with ' '
        // gives "Springfield 12345" with no double space.
        if (!part.trimmed().isEmpty())
            kept << part.trimmed();
    }
    return kept.join(separator);
}

// The person the item was sent for (a meeting's organizer): name and address.
std::pair<QString, QString> SentRepresenting(libpff_item_t* item)
{
    const QString name = ReadPffText(item, kSentRepresentingName).trimmed();
    return {name, AddressOf(ReadPffText(item, kSentRepresentingSmtp).trimmed(),
                            ReadPffText(item, kSentRepresentingEmail).trimmed(), name)};
}

void ReadSender(libpff_item_t* item, MailContent& c)
{
    // This reads c.senderName, which the caller has already filled; only when both the name and
    // the address are empty are both taken from the sent-representing properties.
    const QString sender = AddressOf(ReadPffText(item, kSenderSmtp).trimmed(),
                                     ReadPffText(item, kSenderEmail).trimmed(), c.senderName);
    if (c.senderName.isEmpty() && sender.isEmpty())
        std::tie(c.senderName, c.senderAddress) = SentRepresenting(item);
    else
        c.senderAddress = sender;
}

void ReadRecipients(libpff_item_t* item, MailContent& c)
{
    libpff_item_t* table = nullptr;
    PffError error;
    // A message without a recipient table leaves c.recipients as it was; this is not an error.
    if (libpff_message_get_recipients(item, &table, &error.error) != 1 || table == nullptr)
        return;
    const PffItemPtr recipients(table);
    int count = 0;
    // Each record set of the table is one recipient row, which is read with ReadPffProperty(table,
    // i, ...).
    if (libpff_item_get_number_of_record_sets(table, &count, &error.error) != 1)
        return;
    for (int i = 0; i < count; ++i) {
        MailRecipient r;
        // A row without a recipient type is taken as To.
        r.type = static_cast<int>(
            IntOf(ReadPffProperty(table, i, kRecipientType)).value_or(MailRecipient::To));
        r.name = TextOf(ReadPffProperty(table, i, kDisplayName), item);
        // Row text is decoded with the message's code page, because the row belongs to `item`.
        r.address = AddressOf(TextOf(ReadPffProperty(table, i, kSmtpAddress), item),
                              TextOf(ReadPffProperty(table, i, kEmailAddress), item), r.name);
        r.isOrganizer = (IntOf(ReadPffProperty(table, i, kRecipientFlags)).value_or(0)
                         & kRecipientIsOrganizer)
                        != 0;
        // Rows with neither a name nor an address are dropped rather than shown empty.
        if (!r.name.isEmpty() || !r.address.isEmpty())
            c.recipients.append(r);
    }
}

void ReadAppointment(libpff_item_t* item, MailContent& c)
{
    mailformat::MailAppointment& a = c.appointment;
    a.location = TextOf(PffItemDetails::NamedProperty(item, kAppointmentSet, kLocation), item);
    // The named appointment start is preferred; the item's plain start date is used only when that
    // is absent or none.
    a.start = TimeOf(PffItemDetails::NamedProperty(item, kAppointmentSet, kAppointmentStart));
    if (!a.start.isValid())
        a.start = TimeOf(ReadPffProperty(item, kStartDate));
    a.end = TimeOf(PffItemDetails::NamedProperty(item, kAppointmentSet, kAppointmentEnd));
    if (!a.end.isValid())
        a.end = TimeOf(ReadPffProperty(item, kEndDate));
    a.recurrence = TextOf(PffItemDetails::NamedProperty(item, kAppointmentSet, kRecurrencePattern),
                          item);
    // The organizer is the person the item was sent for.
    std::tie(a.organizerName, a.organizerAddress) = SentRepresenting(item);
}

QString FullName(libpff_item_t* item)
{
    // The display name wins; otherwise given, middle and surname are joined by spaces, and any
    // that are empty are skipped.
    const QString display = ReadPffText(item, kDisplayName).trimmed();
    if (!display.isEmpty())
        return display;
    QStringList parts;
    for (quint32 tag : {kGivenName, kMiddleName, kSurname}) {
        const QString part = ReadPffText(item, tag).trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

QString PostalAddressText(libpff_item_t* item, const PostalAddress& slot)
{
    // For example, street "1 Main St", city "Springfield", state "IL", code "62701" and no country
    // give "1 Main St\nSpringfield IL 62701".
    const QString whole = Lines(
        TextOf(PffItemDetails::NamedProperty(item, kAddressSet, slot.whole), item));
    if (!whole.isEmpty())
        return whole;
    const auto part = [item](quint32 tag) { return ReadPffText(item, tag); };
    const QString cityLine = JoinParts({part(slot.city), part(slot.state), part(slot.postalCode)},
                                       QLatin1Char(' '));
    return JoinParts({Lines(part(slot.street)), cityLine, part(slot.country)}, QLatin1Char('\n'));
}

void ReadContact(libpff_item_t* item, MailContent& c)
{
    mailformat::MailContact& contact = c.contact;
    contact.fullName = FullName(item);
    contact.company = ReadPffText(item, kCompanyName).trimmed();
    contact.jobTitle = ReadPffText(item, kJobTitle).trimmed();
    for (const EmailSlot& slot : kEmailSlots) {
        MailRecipient email;
        email.name = TextOf(PffItemDetails::NamedProperty(item, kAddressSet, slot.displayName),
                            item);
        email.address = TextOf(PffItemDetails::NamedProperty(item, kAddressSet, slot.address),
                               item);
        // An Exchange entry keeps its SMTP form in the original display name.
        const QString original = TextOf(
            PffItemDetails::NamedProperty(item, kAddressSet, slot.originalDisplayName), item);
        // An Exchange address (starting with '/') is replaced by the original display name only if
        // that name contains '@'.
        if (email.address.startsWith(QLatin1Char('/')) && original.contains(QLatin1Char('@')))
            email.address = original;
        if (!email.address.isEmpty())
            contact.emails.append(email);
    }
    for (const Phone& phone : kPhones) {
        // Phones keep kPhones order, and empty numbers are left out.
        const QString number = ReadPffText(item, phone.tag).trimmed();
        if (!number.isEmpty())
            contact.phones.append({QLatin1String(phone.label), number});
    }
    for (const PostalAddress& slot : kPostalAddresses) {
        const QString text = PostalAddressText(item, slot);
        if (!text.isEmpty())
            contact.postalAddresses.append({QLatin1String(slot.label), text});
    }
}

void ReadDistributionList(libpff_item_t* item, MailContent& c)
{
    // The list's named name is preferred over its display name.
    c.listName = TextOf(PffItemDetails::NamedProperty(item, kAddressSet, kListName), item);
    if (c.listName.isEmpty())
        c.listName = ReadPffText(item, kDisplayName).trimmed();
    // Every member is in the one-off list; the other list refers to contacts of the store and
    // holds one-off entries only for members that are no contact.
    for (quint32 name : {kListOneOffMembers, kListMembers}) {
        const PffProperty members = PffItemDetails::NamedProperty(item, kAddressSet, name);
        for (const QByteArray& entryId : PffItemDetails::BinaryValues(members.data)) {
            if (const auto person = PffItemDetails::OneOffPerson(entryId))
                c.members.append(*person);
        }
        // Once a list has given members, the other list is not read, so the second list is read
        // only when the one-off list gave none.
        if (!c.members.isEmpty())
            return;
    }
}

void ReadTask(libpff_item_t* item, MailContent& c)
{
    mailformat::MailTask& t = c.task;
    // Task dates are days, kept as midnight UTC of that day.
    t.start = TimeOf(PffItemDetails::NamedProperty(item, kTaskSet, kTaskStart)).date();
    t.due = TimeOf(PffItemDetails::NamedProperty(item, kTaskSet, kTaskDue)).date();
    // A missing status is kept as -1.
    t.status = static_cast<int>(
        IntOf(PffItemDetails::NamedProperty(item, kTaskSet, kTaskStatus)).value_or(-1));
    const PffProperty percent = PffItemDetails::NamedProperty(item, kTaskSet, kTaskPercentComplete);
    // percentComplete is set only from an 8-byte double and is otherwise left as it was.
    if (percent.found && percent.valueType == kTypeDouble && percent.data.size() >= 8)
        t.percentComplete = qFromLittleEndian<double>(percent.data.constData());
}

// A null-terminated string of a one-off entry ID at `offset`, which moves past it.
QString OneOffString(const QByteArray& entryId, qsizetype& offset, bool unicode)
{
    // The scan steps two bytes at a time from `offset` to a 0x0000 pair or to the data's end;
    // `offset` then moves past the pair, so a later read past the end gives empty text.
    if (unicode) {
        qsizetype end = offset;
        while (end + 1 < entryId.size() && (entryId[end] != 0 || entryId[end + 1] != 0))
            end += 2;
        const QString text = DecodeUtf16(entryId.mid(offset, end - offset));
        offset = end + 2;
        return text;
    }
    // A missing NUL ends the string at the data's end; code page 0 means the default code page.
    const qsizetype end = entryId.indexOf('\0', offset);
    const qsizetype stop = end < 0 ? entryId.size() : end;
    const QString text = DecodePffString8(entryId.mid(offset, stop - offset), 0);
    offset = stop + 1;
    return text;
}

}  // namespace

void PffItemDetails::Read(libpff_item_t* item, MailContent& c)
{
    // The sender is read first, and the kind-specific readers then add to it and to the
    // recipients.
    ReadSender(item, c);
    ReadRecipients(item, c);
    switch (mailformat::MemoHeader::KindOf(c.messageClass)) {
    case Kind::Appointment:
        ReadAppointment(item, c);
        break;
    case Kind::Contact:
        ReadContact(item, c);
        break;
    case Kind::DistributionList:
        ReadDistributionList(item, c);
        break;
    case Kind::Task:
        ReadTask(item, c);
        break;
    // Mail and notes carry nothing beyond the sender and recipients.
    case Kind::Mail:
    case Kind::Note:
        break;
    }
}

void PffItemDetails::CompleteOccurrence(MailContent& occurrence, const MailContent& master)
{
    // Only occurrences are completed; any other item is left untouched.
    if (!mailformat::MemoHeader::IsOccurrence(occurrence.messageClass))
        return;
    if (occurrence.subject.isEmpty())
        occurrence.subject = master.subject;
    // Name and address are copied as a pair, only when both are empty, so an occurrence never
    // mixes its own sender with the master's.
    if (occurrence.senderName.isEmpty() && occurrence.senderAddress.isEmpty()) {
        occurrence.senderName = master.senderName;
        occurrence.senderAddress = master.senderAddress;
    }
    mailformat::MailAppointment& a = occurrence.appointment;
    if (a.location.isEmpty())
        a.location = master.appointment.location;
    if (a.organizerName.isEmpty() && a.organizerAddress.isEmpty()) {
        a.organizerName = master.appointment.organizerName;
        a.organizerAddress = master.appointment.organizerAddress;
    }
    // Recipients are copied only when the occurrence has none in the list, in To or in Cc.
    if (occurrence.recipients.isEmpty() && occurrence.to.isEmpty() && occurrence.cc.isEmpty()) {
        occurrence.recipients = master.recipients;
        occurrence.to = master.to;
        occurrence.cc = master.cc;
    }
}

PffProperty PffItemDetails::NamedProperty(libpff_item_t* item, const QUuid& propertySet,
                                          quint32 name)
{
    PffProperty property;
    PffError error;
    libpff_record_set_t* set = nullptr;
    // Only the first record set is searched; a null item or a missing set gives a property with
    // found false.
    if (item == nullptr || libpff_item_get_record_set_by_index(item, 0, &set, &error.error) != 1
        || set == nullptr)
        return property;
    const QByteArray wanted = StoredGuid(propertySet);
    int count = 0;
    if (libpff_record_set_get_number_of_entries(set, &count, &error.error) == 1) {
        // The search stops at the first matching entry.
        for (int i = 0; i < count && !property.found; ++i) {
            libpff_record_entry_t* entry = nullptr;
            if (libpff_record_set_get_entry_by_index(set, i, &entry, &error.error) != 1
                || entry == nullptr)
                continue;
            libpff_name_to_id_map_entry_t* mapped = nullptr;
            uint8_t type = 0;
            uint32_t number = 0;
            QByteArray guid(16, '\0');
            // String-named entries, and entries whose number or GUID differs, are skipped; only a
            // numeric name equal to `name` in the wanted set matches.
            if (libpff_record_entry_get_name_to_id_map_entry(entry, &mapped, &error.error) == 1
                && mapped != nullptr
                && libpff_name_to_id_map_entry_get_type(mapped, &type, &error.error) == 1
                && type == LIBPFF_NAME_TO_ID_MAP_ENTRY_TYPE_NUMERIC
                && libpff_name_to_id_map_entry_get_number(mapped, &number, &error.error) == 1
                && number == name
                && libpff_name_to_id_map_entry_get_guid(
                       mapped, reinterpret_cast<uint8_t*>(guid.data()), 16, &error.error)
                       == 1
                && guid == wanted)
                property = ReadPffEntry(entry);
            // Every entry is freed after use, whether it matched or not.
            libpff_record_entry_free(&entry, nullptr);
        }
    }
    libpff_record_set_free(&set, nullptr);
    return property;
}

QList<QByteArray> PffItemDetails::BinaryValues(const QByteArray& data)
{
    QList<QByteArray> values;
    if (data.size() < 4)
        return values;
    // Layout: a 32-bit count, then that many 32-bit offsets, then the values; value i runs from
    // its offset to the next one, the last to the end. Count 2, offsets 12 and 20, size 30 give
    // [12,20) and [20,30).
    const quint32 count = qFromLittleEndian<quint32>(data.constData());
    const qsizetype header = 4 + 4 * static_cast<qsizetype>(count);
    if (count == 0 || header > data.size())
        return values;
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype begin = qFromLittleEndian<quint32>(data.constData() + 4 + 4 * i);
        const qsizetype end = i + 1 < count
                                  ? qFromLittleEndian<quint32>(data.constData() + 8 + 4 * i)
                                  : data.size();
        // An offset that falls inside the header, runs backwards or goes past the end empties the
        // whole list instead of returning part of it.
        if (begin < header || end < begin || end > data.size())
            return {};
        values.append(data.mid(begin, end - begin));
    }
    return values;
}

std::optional<MailRecipient> PffItemDetails::OneOffPerson(const QByteArray& entryId)
{
    // Strings start at byte 24: 4 bytes, the 16-byte provider at offset 4, then two 16-bit words,
    // the second of which, at 22, holds the flags.
    constexpr qsizetype kStrings = 4 + 16 + 2 + 2;
    if (entryId.size() < kStrings || entryId.mid(4, 16) != kOneOffProvider)
        return std::nullopt;
    const quint16 flags = qFromLittleEndian<quint16>(entryId.constData() + 22);
    const bool unicode = (flags & kOneOffUnicode) != 0;
    qsizetype offset = kStrings;
    MailRecipient person;
    person.name = OneOffString(entryId, offset, unicode).trimmed();
    OneOffString(entryId, offset, unicode);  // the address type
    person.address = OneOffString(entryId, offset, unicode).trimmed();
    // An entry giving neither a name nor an address yields no member.
    if (person.name.isEmpty() && person.address.isEmpty())
        return std::nullopt;
    return person;
}

}  // namespace platform::mailapi
