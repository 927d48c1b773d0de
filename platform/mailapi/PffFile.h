#pragma once
// A PST or OST file opened read-only through libpff, shared by every object reached from it so
// that the file stays open while any of them lives (a store may outlive its session). Closing
// only marks it: later calls fail, the file itself is freed with its last holder. libpff is
// used only under MailApiLock (taken by the callers and by the deleters below).
#include "platform/mailapi/StorePassword.h"

#include <libpff.h>

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform::mailapi {

// Frees a libpff item under MailApiLock.
struct PffItemDeleter {
    void operator()(libpff_item_t* item) const;
};
using PffItemPtr = std::unique_ptr<libpff_item_t, PffItemDeleter>;

// Collects a libpff error and frees it.
struct PffError {
    ~PffError();
    QString Text() const;
    libpff_error_t* error = nullptr;
};

// One property of an item as stored: its value type and bytes.
struct PffProperty {
    bool found = false;
    quint32 valueType = 0;
    QByteArray data;
};

class PffFile {
public:
    // Opens `path` read-only; throws DispatchFailure with a description the user can read when
    // the path is empty, missing, unreadable, not a PST/OST file or damaged beyond use. A file
    // shorter than its header says opens all the same: the user is told once which part of it is
    // missing (StoreFile::ReportDamage), and what lay there fails when it is read. A store
    // protected by a password opens once `prompt` gives the password (see StorePassword.h); a
    // cancelled prompt, or none, throws the mail client's description of a cancel with the
    // code kPasswordCancelled (MailClient.h).
    static std::shared_ptr<PffFile> Open(const QString& path, const PasswordHandler& prompt = {});
    ~PffFile();
    PffFile(const PffFile&) = delete;
    PffFile& operator=(const PffFile&) = delete;

    libpff_file_t* Handle() const { return m_file; }
    const QString& Path() const { return m_path; }
    void Close() { m_closed = true; }
    bool IsClosed() const { return m_closed; }
    // Throws when the store was closed.
    void CheckOpen() const;

private:
    PffFile() = default;
    libpff_file_t* m_file = nullptr;
    QString m_path;
    bool m_closed = false;
};

// Property readers over the first record set of an item. Text is decoded from the stored
// bytes (UTF-16 with correct surrogate pairs, or the 8-bit code page), not through libpff's
// string getters, which mangle characters above U+FFFF and know one code page per file.
PffProperty ReadPffProperty(libpff_item_t* item, quint32 entryType);
// Text of a string property; a null QString when absent or not text. 8-bit text is decoded with
// the item's own code page, else `codepage` (that of the item an attachment or recipient belongs
// to; 0: none), else the default code page (Codepage.h).
QString ReadPffText(libpff_item_t* item, quint32 entryType, quint32 codepage = 0);
// The same for a property already read (of the item, or of a row of its recipient table).
QString PffPropertyText(const PffProperty& property, libpff_item_t* item, quint32 codepage = 0);
// 8-bit text (a terminating NUL dropped) in `codepage`, else the default code page; Latin-1 when
// neither is known.
QString DecodePffString8(const QByteArray& bytes, quint32 codepage);
// The code page an item records for its 8-bit text (PR_MESSAGE_CODEPAGE, else PR_INTERNET_CPID)
// when it is one that 8-bit text can be in; 0 otherwise.
quint32 ReadPffCodepage(libpff_item_t* item);
// FILETIME of a time property; 0 when absent.
quint64 ReadPffFileTime(libpff_item_t* item, quint32 entryType);
// A 32-bit integer property; `fallback` when absent.
qint64 ReadPffInt(libpff_item_t* item, quint32 entryType, qint64 fallback = 0);
// The same readers over another record set of the item: a row of its recipient table, ...
PffProperty ReadPffProperty(libpff_item_t* item, int recordSet, quint32 entryType);
// The value of one record entry as stored.
PffProperty ReadPffEntry(libpff_record_entry_t* entry);
// Decodes UTF-16LE bytes, dropping a terminating NUL.
QString DecodeUtf16(const QByteArray& bytes);

}  // namespace platform::mailapi
