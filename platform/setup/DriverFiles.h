#pragma once
// The printer driver files the setup places for the spooler: the OEM PPD of the virtual printer
// and small stand-ins for the PostScript driver's modules, help and font files. The spooler only
// checks that they are there; the job data never passes through them. Any thread.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

class DriverFiles {
public:
    // "oem.ppd", "ps5ui.dll", "PSCRIPT5.DLL", "PSCRIPT.HLP", "PSCRIPT.NTF".
    static QStringList Names();
    // The content of one of them.
    static QByteArray Content(const QString& name);
    // The folders they go to: "<system folder>/spool/CPSTmp64" and ".../spool/CPSTmp".
    static QStringList Folders();
    // Writes every file into `folder` (created when missing). A file that already holds the
    // right content is left alone. False, with the reason in `error`, when one cannot be written.
    static bool Place(const QString& folder, QString* error = nullptr);
};

}  // namespace platform
