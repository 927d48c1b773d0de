/*
 * Derives every path from one root: an environment variable when set, else the XDG data home or
 * ~/.local/share, through cleanPath so doubled slashes and dot segments fold away. The root is
 * made only as a private folder, and the working folder below it is tightened with chmod even when
 * it already existed.
 */
#include "platform/system/SystemPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>

#include <sys/stat.h>

namespace platform {

QString SystemRoot()
{
    const QString fromEnvironment = qEnvironmentVariable("PAGEVANE_SYSTEM_ROOT");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome + QStringLiteral("/pagevane"));
}

QString WorkingFolder()
{
    return SystemRoot() + QStringLiteral("/qtemp");
}

QString SystemFolder()
{
    return SystemRoot() + QStringLiteral("/system32");
}

bool CreateSystemRoot()
{
    const QString root = SystemRoot();
    if (QFileInfo(root).isDir())
        return true;
    // The parents are ordinary folders (~/.local/share); the root itself is private.
    if (!QDir().mkpath(QFileInfo(root).path()))
        return false;
    if (::mkdir(QFile::encodeName(root).constData(), S_IRWXU) == 0)
        return true;
    // Another process may make the root between the isDir check and mkdir; EEXIST then counts as
    // success only when what exists is a folder.
    return errno == EEXIST && QFileInfo(root).isDir();
}

bool CreateWorkingFolder()
{
    const QString folder = WorkingFolder();
    if (!CreateSystemRoot() || !QDir().mkpath(folder))
        return false;
    // The folder holds passwords on their way to Ghostscript: its owner alone may enter it.
    return ::chmod(QFile::encodeName(folder).constData(), S_IRWXU) == 0;
}

QString ProgramFolder()
{
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    // Without an application object the executable's link in /proc gives its folder.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

bool NativeIs64Bit()
{
    return QSysInfo::currentCpuArchitecture() == QStringLiteral("x86_64");
}

}  // namespace platform
