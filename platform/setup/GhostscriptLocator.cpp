/*
 * Finds the system's Ghostscript through three separate probes: running gs for its version, asking
 * the dynamic loader where libgs.so.10 lives, and looking for that version's resource folder under
 * /usr/share/ghostscript. Find runs them in that order and stops with a reason when the version or
 * the library comes back empty. A missing resource folder is not an error; libFolders is then left
 * empty.
 */
#include "platform/setup/GhostscriptLocator.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <dlfcn.h>
#include <link.h>

namespace platform {
namespace {

// A fixed soname: a system that has only another major version of the library is reported as not
// having it.
const char kLibraryName[] = "libgs.so.10";
// How long `gs --version` may run before it counts as not running.
constexpr int kVersionTimeoutMs = 30000;

}  // namespace

QString GhostscriptLocator::Version()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gs"));
    if (program.isEmpty())
        return {};
    QProcess gs;
    gs.start(program, {QStringLiteral("--version")}, QIODevice::ReadOnly);
    // A gs that does not start, times out, crashes or exits nonzero gives an empty version.
    if (!gs.waitForFinished(kVersionTimeoutMs) || gs.exitStatus() != QProcess::NormalExit
        || gs.exitCode() != 0)
        return {};
    const QString version = QString::fromLatin1(gs.readAllStandardOutput()).trimmed();
    // A version names a registry key: digits and dots only.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    // For example "10.02.1" passes, while output with a suffix or a second line is rejected as a
    // whole.
    return pattern.match(version).hasMatch() ? version : QString();
}

QString GhostscriptLocator::LibraryPath()
{
    // The handle serves only to learn the path the loader resolved, and it is closed again before
    // returning. RTLD_LOCAL keeps the library's symbols out of the global scope meanwhile.
    void* handle = ::dlopen(kLibraryName, RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr)
        return {};
    QString path;
    link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr)
        path = QFile::decodeName(map->l_name);
    ::dlclose(handle);
    if (path.isEmpty())
        return {};
    // The folder without links (/lib is often a link to /usr/lib), the file by its own name.
    const QFileInfo found(path);
    // canonicalFilePath resolves links in the folder path, for example /lib/x86_64-linux-gnu to
    // /usr/lib/x86_64-linux-gnu. Appending kLibraryName keeps the soname rather than the file it
    // points to.
    const QString folder = QFileInfo(found.absolutePath()).canonicalFilePath();
    const QString result = folder + QLatin1Char('/') + QString::fromLatin1(kLibraryName);
    // When the canonical folder holds no file of that name, the loader's own path is used instead.
    return QFileInfo::exists(result) ? result : found.absoluteFilePath();
}

QString GhostscriptLocator::LibFolders(const QString& version)
{
    const QString base = QStringLiteral("/usr/share/ghostscript/") + version;
    const QString init = base + QStringLiteral("/Resource/Init");
    // Returns at most one folder: Resource/Init when it exists, else lib, else empty.
    if (QFileInfo(init).isDir())
        return init;
    const QString lib = base + QStringLiteral("/lib");
    return QFileInfo(lib).isDir() ? lib : QString();
}

std::optional<GhostscriptInstall> GhostscriptLocator::Find(QString* error)
{
    auto fail = [error](const QString& why) {
        if (error != nullptr)
            *error = why;
        return std::nullopt;
    };
    GhostscriptInstall install;
    install.version = Version();
    if (install.version.isEmpty())
        return fail(
            QStringLiteral("Ghostscript (the program gs) is not installed or does not run."));
    install.libraryPath = LibraryPath();
    if (install.libraryPath.isEmpty())
        return fail(QStringLiteral("The Ghostscript library libgs.so.10 is not installed."));
    // Not checked: an empty folder still yields an install.
    install.libFolders = LibFolders(install.version);
    return install;
}

}  // namespace platform
