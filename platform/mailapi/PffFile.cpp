/*
 * Opens PST and OST files read-only through libpff and reads single properties of their items.
 * Open checks the path, probes readability, compares the size the header declares with the real
 * size, opens the file under MailApiLock, asks for the store password when one is set, and reports
 * a copy cut short as damage. The Read helpers fetch one record entry from an item's record set
 * and decode it as text (UTF-16, or 8-bit text in the first known codepage), a 32-bit integer or a
 * 64-bit file time, giving an empty or fallback value on any failure. Library handles are freed
 * under MailApiLock.
 */
#include "platform/mailapi/PffFile.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/Codepage.h"
#include "platform/mailapi/MailApiLock.h"
#include "platform/mailapi/MailClient.h"
#include "platform/mailapi/PffTreeBuild.h"
#include "platform/mailapi/StorePassword.h"
#include "platform/system/StoreFile.h"

#include <QFile>
#include <QFileInfo>

#include <initializer_list>

namespace platform::mailapi {

namespace {

constexpr quint32 kPstPassword = 0x67FF;
constexpr quint32 kMessageCodepage = 0x3FFD;
constexpr quint32 kInternetCodepage = 0x3FDE;
// Value types as a record entry reports them; the readers below decode only these and treat every
// other type as absent.
constexpr quint32 kTypeString8 = 0x001E;
constexpr quint32 kTypeUnicode = 0x001F;
constexpr quint32 kTypeInt32 = 0x0003;
constexpr quint32 kTypeFileTime = 0x0040;

// Marked noreturn so callers can use it where a throw would stand.
[[noreturn]] void Fail(const QString& text)
{
    throw dispatch::DispatchFailure(text);
}

// The file size the header of a PST or OST file gives; 0 when it gives none. A copy cut short
// (an interrupted copy or download) is shorter than that: libpff opens it, and only what lay in
// the missing part fails, item by item (#23).
quint64 DeclaredSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = file.read(512);
    // Fewer than 192 bytes or a missing signature means the size is not judged.
    if (header.size() < 192 || !header.startsWith("!BDN"))
        return 0;
    // Little-endian: the bytes 00 10 00 00 at offset 168 give 0x1000, 4096.
    auto little = [&](int offset, int bytes) {
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= static_cast<quint64>(static_cast<quint8>(header[offset + i])) << (8 * i);
        return value;
    };
    // Versions 14 and 15 give a 4-byte size at offset 168, version 23 and up an 8-byte one at
    // offset 184; any other version gives 0.
    const quint64 version = little(10, 2);
    if (version == 14 || version == 15)
        return little(168, 4);
    if (version >= 23)
        return little(184, 8);
    return 0;
}

// What the user is told about a store cut short: which part of it cannot be read.
QString CutShortText(const QString& path, qint64 size, quint64 declared)
{
    return QStringLiteral(
               "The file \"%1\" is shorter than its header says: it ends after %2 of "
               "its %3 bytes. Folders and items stored in the missing part cannot be "
               "read; everything else can be browsed and converted.")
        .arg(path, QString::number(size), QString::number(declared));
}

// 8-bit text in the first of `codepages` that is known, else the default one (Latin-1 when none
// of them is).
QString DecodeInFirstKnown(QByteArray bytes, std::initializer_list<quint32> codepages)
{
    // Trailing NULs go first, so input of only NULs decodes to an empty, non-null string.
    while (!bytes.isEmpty() && bytes.back() == '\0')
        bytes.chop(1);
    if (bytes.isEmpty())
        return QStringLiteral("");
    for (const quint32 candidate : codepages) {
        const QString text = DecodeString8(bytes, candidate);
        // A null result means DecodeString8 did not decode with that codepage, and the next is
        // tried.
        if (!text.isNull())
            return text;
    }
    const QString text = DecodeString8(bytes, DefaultCodepage());
    return text.isNull() ? QString::fromLatin1(bytes) : text;
}

// As the mail client words a cancelled password prompt of a personal folders file.
const QString kPasswordCancelledText = QStringLiteral(
    "Error in IMsgServiceAdmin::ConfigureMsgService: MAPI_E_USER_CANCEL\r\nulVersion: 0\r\n"
    "Component: Personal Folders\r\nulLowLevelError: 0\r\nulContext: 805831942");

// libpff's open of `name`, read-only, with the program's build of the item tree (PffTreeBuild.h).
int OpenReadOnly(libpff_file_t* file, const QByteArray& name, libpff_error_t** error)
{
    // The build object lives exactly as long as libpff's open call.
    const PffTreeBuild build;
    return libpff_file_open(file, name.constData(), LIBPFF_OPEN_READ, error);
}

}  // namespace

void PffItemDeleter::operator()(libpff_item_t* item) const
{
    // Takes MailApiLock so freeing an item is serialized with every other libpff call.
    std::lock_guard lock(MailApiLock());
    libpff_item_free(&item, nullptr);
}

PffError::~PffError()
{
    if (error != nullptr)
        libpff_error_free(&error);
}

QString PffError::Text() const
{
    if (error == nullptr)
        return {};
    // The library's report is printed into a fixed 1024-byte buffer; a failed print gives empty
    // text.
    char buffer[1024] = {};
    if (libpff_error_sprint(error, buffer, sizeof buffer) < 0)
        return {};
    // The last line names the outermost failure.
    const QStringList lines = QString::fromLocal8Bit(buffer).split(QLatin1Char('\n'),
                                                                   Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

// Each check throws DispatchFailure with a message for the user, in the order: empty path, missing
// path, not a file, unreadable, not a personal folders file, unreadable store, password cancelled.
std::shared_ptr<PffFile> PffFile::Open(const QString& path, const PasswordHandler& prompt)
{
    if (path.isEmpty())
        Fail(QStringLiteral("The path cannot be empty."));
    const QFileInfo info(path);
    if (!info.exists())
        Fail(QStringLiteral("The file \"%1\" does not exist.").arg(path));
    if (!info.isFile())
        Fail(QStringLiteral("\"%1\" is not a file.").arg(path));

    // A separate probe reports a permission or lock problem with QFile's own wording before libpff
    // is involved.
    if (QFile probe(path); !probe.open(QIODevice::ReadOnly))
        Fail(
            QStringLiteral("The file \"%1\" cannot be opened: %2.").arg(path, probe.errorString()));
    const quint64 declared = DeclaredSize(path);
    // A declared size of 0 never counts as cut short; e.g. declared 4096 against a 1000-byte file
    // does.
    const bool cutShort = declared > static_cast<quint64>(info.size());
    // What is said when nothing of a store cut short can be read.
    const QString cutShortDamage =
        cutShort ? QStringLiteral(" It is shorter than its header says (%1 of %2 bytes).")
                       .arg(QString::number(info.size()), QString::number(declared))
                 : QString();

    ReloadDefaultCodepage();
    std::lock_guard lock(MailApiLock());
    std::shared_ptr<PffFile> file(new PffFile);
    file->m_path = path;
    PffError error;
    if (libpff_file_initialize(&file->m_file, &error.error) != 1)
        Fail(QStringLiteral("The personal folders library cannot start: %1").arg(error.Text()));
    const QByteArray name = QFile::encodeName(path);
    // On a failed open the handle is freed and nulled here, so the destructor skips closing a file
    // that never opened.
    if (OpenReadOnly(file->m_file, name, &error.error) != 1) {
        libpff_file_free(&file->m_file, nullptr);
        file->m_file = nullptr;
        Fail(QStringLiteral("The file \"%1\" is not a personal folders file (.pst or .ost) or "
                            "it is damaged.%2")
                 .arg(path, cutShortDamage));
    }
    libpff_item_t* store = nullptr;
    if (libpff_file_get_message_store(file->m_file, &store, &error.error) != 1 || store == nullptr)
        Fail(QStringLiteral("The file \"%1\" is damaged: its message store cannot be read.%2")
                 .arg(path, cutShortDamage));
    // Owns the store item so it is freed however Open leaves, the password throw included.
    const PffItemPtr storeItem(store);
    // NOTE: the prompt runs inside the library call that adds the store, as the mail client's
    // own prompt does: its modal dialog keeps the library's lock until it is answered.
    const auto checksum = static_cast<quint32>(ReadPffInt(store, kPstPassword));
    // A checksum of 0 means no password is set and no prompt appears; a cancelled prompt throws
    // the mail client's wording with the kPasswordCancelled code.
    if (checksum != 0 && !ConfirmStorePassword(path, checksum, prompt))
        throw dispatch::DispatchFailure(kPasswordCancelledText, kPasswordCancelled);
    // Said once for this copy of the file, after the opening, as other damage is.
    FileVersion version;
    // Reported only when the file's current version can be read.
    if (cutShort && StoreFile::CurrentVersion(path, &version))
        StoreFile::ReportDamage(path, version, CutShortText(path, info.size(), declared));
    return file;
}

PffFile::~PffFile()
{
    // A null handle means the open never succeeded and nothing is left to close.
    if (m_file == nullptr)
        return;
    std::lock_guard lock(MailApiLock());
    libpff_file_close(m_file, nullptr);
    libpff_file_free(&m_file, nullptr);
}

void PffFile::CheckOpen() const
{
    if (m_closed)
        Fail(QStringLiteral("The store has been closed."));
}

PffProperty ReadPffProperty(libpff_item_t* item, quint32 entryType)
{
    return ReadPffProperty(item, 0, entryType);
}

// Returns a not-found property for a null item, a missing record set or a missing entry; any value
// type matches, so callers check the type themselves, and the entry and set are freed before
// returning.
PffProperty ReadPffProperty(libpff_item_t* item, int recordSet, quint32 entryType)
{
    PffProperty property;
    if (item == nullptr)
        return property;
    PffError error;
    libpff_record_set_t* set = nullptr;
    if (libpff_item_get_record_set_by_index(item, recordSet, &set, &error.error) != 1
        || set == nullptr)
        return property;
    libpff_record_entry_t* entry = nullptr;
    const int found = libpff_record_set_get_entry_by_type(
        set, entryType, 0, &entry, LIBPFF_ENTRY_VALUE_FLAG_MATCH_ANY_VALUE_TYPE, &error.error);
    if (found == 1 && entry != nullptr) {
        property = ReadPffEntry(entry);
        libpff_record_entry_free(&entry, nullptr);
    }
    libpff_record_set_free(&set, nullptr);
    return property;
}

PffProperty ReadPffEntry(libpff_record_entry_t* entry)
{
    PffProperty property;
    PffError error;
    uint32_t valueType = 0;
    size_t size = 0;
    if (libpff_record_entry_get_value_type(entry, &valueType, &error.error) != 1
        || libpff_record_entry_get_data_size(entry, &size, &error.error) != 1)
        return property;
    // Found even when the data is empty; a failed data read resets the whole property to not
    // found.
    property.found = true;
    property.valueType = valueType;
    if (size > 0) {
        property.data.resize(static_cast<qsizetype>(size));
        if (libpff_record_entry_get_data(entry, reinterpret_cast<uint8_t*>(property.data.data()),
                                         size, &error.error)
            != 1)
            property = PffProperty();
    }
    return property;
}

// Little-endian code units: the bytes 41 00 42 00 00 00 give "AB", trailing NULs removed; an odd
// last byte is dropped.
QString DecodeUtf16(const QByteArray& bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto low = static_cast<quint8>(bytes[2 * i]);
        const auto high = static_cast<quint8>(bytes[2 * i + 1]);
        text[i] = QChar(static_cast<char16_t>(low | (high << 8)));
    }
    while (!text.isEmpty() && text.back() == QChar(0))
        text.chop(1);
    return text;
}

QString ReadPffText(libpff_item_t* item, quint32 entryType, quint32 codepage)
{
    return PffPropertyText(ReadPffProperty(item, entryType), item, codepage);
}

QString PffPropertyText(const PffProperty& property, libpff_item_t* item, quint32 codepage)
{
    if (!property.found)
        return {};
    // Empty Unicode data gives an empty, non-null string; 8-bit text tries the item's own
    // codepage, then `codepage`, then the default.
    if (property.valueType == kTypeUnicode)
        return property.data.isEmpty() ? QStringLiteral("") : DecodeUtf16(property.data);
    if (property.valueType == kTypeString8)
        return DecodeInFirstKnown(property.data, {ReadPffCodepage(item), codepage});
    return {};
}

QString DecodePffString8(const QByteArray& bytes, quint32 codepage)
{
    return DecodeInFirstKnown(bytes, {codepage});
}

quint32 ReadPffCodepage(libpff_item_t* item)
{
    // The message codepage is tried before the internet one; the first that is an 8-bit codepage
    // wins, else 0.
    for (const quint32 tag : {kMessageCodepage, kInternetCodepage}) {
        const auto codepage = static_cast<quint32>(ReadPffInt(item, tag));
        if (IsString8Codepage(codepage))
            return codepage;
    }
    return 0;
}

quint64 ReadPffFileTime(libpff_item_t* item, quint32 entryType)
{
    const PffProperty p = ReadPffProperty(item, entryType);
    // The raw 64-bit little-endian value, or 0 when the property is missing, has another type or
    // is shorter than 8 bytes.
    if (!p.found || p.valueType != kTypeFileTime || p.data.size() < 8)
        return 0;
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value |= static_cast<quint64>(static_cast<quint8>(p.data[i])) << (8 * i);
    return value;
}

qint64 ReadPffInt(libpff_item_t* item, quint32 entryType, qint64 fallback)
{
    const PffProperty p = ReadPffProperty(item, entryType);
    if (!p.found || p.valueType != kTypeInt32 || p.data.size() < 4)
        return fallback;
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<quint32>(static_cast<quint8>(p.data[i])) << (8 * i);
    // Sign-extended: the bytes FF FF FF FF read as -1, and casting back to quint32 restores
    // 0xFFFFFFFF.
    return static_cast<qint32>(value);
}

}  // namespace platform::mailapi
