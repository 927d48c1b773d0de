#pragma once
// The fixed names and texts of the virtual printer engine.
#include <QString>

namespace pdfprinter {

inline const QString kPrinterName = QStringLiteral("Dorvak PS Printer");
inline const QString kPortName = QStringLiteral("TamrixPDF:");
inline const QString kSectionName = QStringLiteral("Dorvak_PS_Printer");
inline const QString kXcvChannel = QStringLiteral(",XcvMonitor Trevin");
inline const QString kPortSettingsKey = QStringLiteral(
    "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Trevin\\Ports\\TamrixPDF:");
inline const QString kUninstallRoot = QStringLiteral(
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
inline const QString kUninstallDisplayName = QStringLiteral("Quisk - Dorvak Port Monitor");
// The application's own key, where a failed port installation is noted.
inline const QString kAppProfileKey = QStringLiteral("Software\\Pagevane");
inline const QString kCompanionName = QStringLiteral("zirir");
inline const QString kGsPathKey = QStringLiteral("GsPath");
inline const QString kGsLibKey = QStringLiteral("GsLib");
inline const QString kConfigFileName = QStringLiteral("cfg");
inline const QString kArgFileName = QStringLiteral("pdfwrite.txt");
// A job of its own: "pdfwrite-<n>.txt" and the output "temp-<n>".
inline const QString kArgFilePrefix = QStringLiteral("pdfwrite-");
inline const QString kOutputFileName = QStringLiteral("temp");

// Where Ghostscript registers itself, searched in this order.
inline const QString kGhostscriptKeys[3] = {
    QStringLiteral("SOFTWARE\\AFPL Ghostscript"),
    QStringLiteral("SOFTWARE\\GPL Ghostscript"),
    QStringLiteral("SOFTWARE\\Wow6432Node\\GPL Ghostscript"),
};

// Messages.
inline const QString kMsgCannotReadConfig = QStringLiteral("Cannot read configuration file.");
inline const QString kMsgCannotCreateConfig = QStringLiteral("Cannot create configuration file.");
inline const QString kMsgSpoolerStopped = QStringLiteral(
    "Check \"Print Spooler\" service status. Start the service if its not running and try again.");
inline const QString kMsgNotInstalledProperly = QStringLiteral(
    "Dorvak PS Printer is not installed properly. It will be reinstalled and configured.");
inline const QString kMsgNeedAdminRights = QStringLiteral(
    "Need Admin rights to install Dorvak PS Printer. Restart with admin rights.");
inline const QString kMsgCannotWriteArgs = QStringLiteral("Cannot write arguments.");
inline const QString kMsgCannotWritePortSettings = QStringLiteral(
    "Cannot write the settings of the printer's port.");
// A failed write's message: its text, then the file and the system's reason ("<file>: <reason>").
inline QString TextWithReason(const QString& text, const QString& fileAndReason)
{
    return text + QStringLiteral("\n\n") + fileAndReason;
}
inline const QString kStatusAccessDenied = QStringLiteral("Error :Access is denied");
// Refusals of values that cannot travel safely in the argument file.
inline const QString kMsgPasswordLineBreak = QStringLiteral(
    "A password cannot contain line breaks or NUL characters.");
inline const QString kMsgPathLineBreak = QStringLiteral(
    "The Ghostscript or output path contains a line break or NUL character.");

}  // namespace pdfprinter
