#pragma once
// The program's private temporary folder, "<system root>/tmp" (#14): previews and every other
// temporary file of the program and of the programs it starts live there, never in the shared
// /tmp. All functions are safe to call from any thread but UsePrivateTempFolder.
#include <QString>

namespace platform {

// "<system root>/tmp", made when missing (in an existing system root) with mode 0700. Empty
// text when it cannot be made, or when the name is not a real folder of this user (a symlink, a
// file, another user's folder): nothing may then be written there.
QString PrivateTempFolder();
// Points TMPDIR at PrivateTempFolder() for this process and the programs it starts. Changes the
// environment: call before any other thread starts. False when there is no private folder.
bool UsePrivateTempFolder();
// Removes the private temporary folder with everything in it (a symlink inside is removed
// itself, never what it points at); left alone when it is not a real folder of this user.
// PrivateTempFolder() makes it again.
void RemovePrivateTempFolder();
// Creates `path` as a new empty file that only its owner may read and write (mode 0600),
// never through a symlink and never over an existing name. False when it cannot.
bool CreatePrivateFile(const QString& path);
// Makes the regular file `path` readable and writable by its owner only (mode 0600), never
// through a symlink. False when it cannot, or when `path` is not a regular file.
bool MakeFilePrivate(const QString& path);

}  // namespace platform
