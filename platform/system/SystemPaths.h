#pragma once
// Where the program keeps its files. Everything lives below the system root:
// PAGEVANE_SYSTEM_ROOT when set, else ~/.local/share/pagevane.
// All functions are safe to call from any thread.
#include <QString>

namespace platform {

QString SystemRoot();
// Creates the system root when it is missing, readable and writable by its owner alone (mode
// 0700); an existing root is left as it is. False when it cannot be made or is not a folder.
bool CreateSystemRoot();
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
// True when the machine runs a 64-bit x86 system.
bool NativeIs64Bit();

}  // namespace platform
