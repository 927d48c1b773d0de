#pragma once
// Installing, removing and purging the virtual printer "Dorvak PS Printer": its port monitor
// "Trevin", the port "TamrixPDF:", the PostScript driver and the printer, and the port settings
// the monitor reads. InstallPrinter and ForceRemovePrinter run on the conversion worker;
// PurgePrinterQueue runs on the GUI thread (Stop), possibly while the worker prints. Each shows
// its boxes through the handler it is handed.
#include "platform/system/MessageBox.h"

#include <functional>

namespace pdfprinter {
struct PrintJob;
}

int InstallPrinter(const platform::MessageHandler& showMessage);
int AddPortMonitor(const platform::MessageHandler& showMessage);
int AddPrinterPort(const platform::MessageHandler& showMessage);
int InstallPrinterWin(const platform::MessageHandler& showMessage);
// Writes the settings of the port that its monitor reads (the companion's command, the printer,
// the delay, ...). False when it could not, after a message that names the settings file and the
// reason (a damaged settings file has been reported already).
bool WritePortSettings(const platform::MessageHandler& showMessage);
// Purges the queue, removes printer, driver, port and monitor, then waits 3 seconds. A purge
// refused for lack of rights is told to the status window of `job`, if it has one.
int ForceRemovePrinter(const pdfprinter::PrintJob& job);
bool StopPrinter();
bool RemovePrinter();
bool RemovePrinterDriver();
bool RemovePrinterPort();
bool RemovePortMonitor();
// The Stop button's purge; shows the system's text when the purge fails.
void PurgePrinterQueue(const platform::MessageHandler& showMessage);

namespace pdfprinter {
// The engine's pause (ForceRemovePrinter's 3 s); tests replace it. An empty function restores
// the real sleep. Returns the previous one.
using SleepFunction = std::function<void(int milliseconds)>;
SleepFunction SetEngineSleep(SleepFunction sleep);
void EngineSleep(int milliseconds);
}  // namespace pdfprinter
