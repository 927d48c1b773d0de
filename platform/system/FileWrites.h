#pragma once
// Making folders and files in the user's destination so that a failure says why and leaves
// nothing that looks saved. A copy goes into a hidden partial file beside its target, which takes
// the target's name only once every byte is written; a failed copy removes it again. The results
// are errno values, so that callers can name the system's reason ("No space left on device",
// "Read-only file system", "Permission denied"). Paths use "/". Any thread.
#include <QByteArray>
#include <QString>

namespace platform {

// Creates the folder `path` (one level, the parent must exist). 0, or the errno of the failure
// (EEXIST when something of that name is there).
int CreateFolder(const QString& path);

// Copies the file `from` to `to`, which must not exist yet: an existing `to` is never replaced
// (EEXIST). 0, or the errno of the failing call; on failure nothing is left at or beside `to`.
// The copy gets the permissions of a newly made file.
int CopyToNewFile(const QString& from, const QString& to);

// Writes `bytes` to the file `path`, replacing a file of that name only once every byte is
// written. 0, or the errno of the failing call; on failure what was there is unchanged and
// nothing is left beside it.
int SaveFileContents(const QString& path, const QByteArray& bytes);

}  // namespace platform
