#pragma once
// Where the program keeps its files. Everything lives below the system root, the stand-in for
// the root of the system drive: PAGEVANE_SYSTEM_ROOT when set, else ~/.local/share/pagevane.
// All functions are safe to call from any thread.
#include <QString>

namespace platform {

QString SystemRoot();
// "<system root>/qtemp": the working folder of settings, argument and output files.
QString WorkingFolder();
// Creates the system root and the working folder (mode 0700). False when either cannot be made.
bool CreateWorkingFolder();
// "<system root>/system32": the system folder. The setup places the printer driver files in
// its "spool/CPSTmp" and "spool/CPSTmp64" folders; the spooler keeps its own files below "spool".
QString SystemFolder();
// The folder of the running executable; the monitor library, the companion converter and
// blank.html lie there.
QString ProgramFolder();
// "<system root>/tmp": the program's private temporary folder, where previews and every other
// temporary file of the program and of the programs it starts live (#14). Made when missing
// (in an existing system root), with mode 0700. Empty text when it cannot be made, or when the
// name is not a real folder of this user (a symlink, a file, another user's folder): nothing
// may then be written there.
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
// True when the machine runs a 64-bit x86 system.
bool NativeIs64Bit();

}  // namespace platform
