#pragma once
// The setup step: makes the current system root ready for the program, as an installer would.
// It creates the system root and the working folder, registers the system's Ghostscript in the
// registry stand-in (HKEY_LOCAL_MACHINE "SOFTWARE\GPL Ghostscript\<version>" with "GS_DLL" and
// "GS_LIB"), and places the printer driver files. Running it again changes nothing. A damaged
// registry file is first moved aside (kept as "registry.json.damaged") and a new one is made.
#include <QString>
#include <QStringList>

namespace platform {

class SetupStep {
public:
    struct Result {
        bool ok = true;
        QStringList done;    // what was checked or made, one line each
        QStringList errors;  // what failed, one line each
    };

    static Result Run();

    // "SOFTWARE\GPL Ghostscript\<version>".
    static QString GhostscriptKey(const QString& version);

private:
    // False when a damaged registry file is in the way and cannot be moved.
    static bool RepairRegistry(Result& result);
    static void RegisterGhostscript(Result& result);
    static void PlaceDriverFiles(Result& result);
};

}  // namespace platform
