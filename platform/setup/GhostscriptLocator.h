#pragma once
// Finds the Ghostscript of the system: its version (from `gs --version`), the path of its shared
// library libgs.so.10 and its resource folder. Any thread.
#include <QString>

#include <optional>

namespace platform {

struct GhostscriptInstall {
    QString version;      // "10.00.0"
    QString libraryPath;  // absolute path of libgs.so.10
    QString libFolders;   // folders of its init and resource files, separated by ";"
};

class GhostscriptLocator {
public:
    // The whole install, or nothing (with the reason in `error`) when a part is missing.
    static std::optional<GhostscriptInstall> Find(QString* error = nullptr);

    // Runs `gs --version` (no shell, fixed arguments); empty when gs is missing or fails.
    static QString Version();
    // The file the dynamic loader would load for "libgs.so.10", by its absolute path; empty when
    // there is none.
    static QString LibraryPath();
    // The init and resource folder of that version under /usr/share/ghostscript; empty when
    // it is missing.
    static QString LibFolders(const QString& version);
};

}  // namespace platform
