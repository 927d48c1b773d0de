#pragma once
// The engine's names and paths. The names that differ between the 32-bit and the 64-bit system
// are set by SetMonitorNames from g_bIs64BitOS; the conversion view calls it before every run, on
// the GUI thread, while no worker runs. Library and program names take their Linux form.
#include <QString>

// True on a 64-bit system; set once at start-up, read afterwards.
extern bool g_bIs64BitOS;

extern QString g_pszMonitorName;   // "Trevin"
extern QString g_pszMonitorDll;    // "quisk.so" / "quisk64.so", in the program folder
extern QString g_pszEnvironment;   // "Windows NT x86" / "Windows x64"
extern QString g_pszUninstaller;   // "unquisk" / "unquisk64.so", in the system folder
extern QString g_pszUninstallKey;  // "Dorvak Port Monitor"

void SetMonitorNames();
// "<working folder>/cfg", the settings file.
QString GetConfigFilePath();
// "<working folder>/pdfwrite.txt", the Ghostscript argument file.
QString GetArgFilePath();
// The folder of the running program.
QString GetModuleFolder();
// The engine's trace point: called on entry of every engine operation; writes nothing.
void TraceLine(const char* where = nullptr);
