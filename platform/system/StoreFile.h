#pragma once
// Reading one of the small JSON documents the program keeps under the system root (the registry
// stand-in, the profile store) so that a damaged one is recognised and left alone: the file is
// opened without blocking and used only when it is a regular file (a FIFO in its place once hung
// the start-up, #14), and its version is known, so that a damaged version is reported once. A
// link is followed to a regular file; a link to nowhere counts as damaged, so nothing is ever
// created at the far end. All functions are thread-safe.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace platform {

// What tells one version of a file from another: the file is only ever replaced whole.
struct FileVersion {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileVersion&) const = default;
};

class StoreFile {
public:
    enum class State {
        Missing,     // nothing at the path: the document is empty and may be written
        Read,        // `bytes` holds the file
        Unreadable,  // something is there that cannot be read as the document: never write it
    };
    struct Content {
        State state = State::Missing;
        QByteArray bytes;
        QString reason;       // Unreadable: why, in a few words ("it is a folder")
        FileVersion version;  // Read and Unreadable
    };

    // The largest document read; anything larger is refused as damaged.
    static constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

    static Content Read(const QString& path);
    // The version of what is at `path` now, as Read would give it. False when nothing is there.
    static bool CurrentVersion(const QString& path, FileVersion* version);

    // The JSON object of a document. An empty file (or one of white space alone) is the empty
    // object: there is nothing to lose. False with `reason` (the line and column of a syntax
    // error, or what the top level is instead of an object) otherwise.
    static bool ParseObject(const QByteArray& bytes, QJsonObject* object, QString* reason);
    // Replaces the document at `path` whole with `bytes`, or at the file a link there points
    // to; the old content stays when any byte cannot be written. False when it could not, with
    // the system's reason ("No space left on device") in `reason`.
    static bool Write(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

    // Shows `text` about the damaged file at `path` once for each damaged version: through the
    // message seam on the GUI thread from its event loop, so no caller (a worker, or code holding
    // a lock) ever waits for the box. A report whose file has changed by then is dropped.
    // Without an application object the text goes straight to the seam.
    static void ReportDamage(const QString& path, const FileVersion& version, const QString& text);
    // Shows `text` about the damaged file at `path` at once, through the message seam, for a
    // command that cannot go on because of the damage and says so each time it is tried. A report
    // of the same version still waiting to be shown is dropped: the user reads it once (#23).
    static void ShowDamage(const QString& path, const FileVersion& version, const QString& text);
    // Forgets the damage reported for `path`, once it reads well again.
    static void ForgetDamage(const QString& path);
};

}  // namespace platform
