#include "platform/system/PrivateTempFolder.h"

#include "platform/system/SystemPaths.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QString PrivateTempPath()
{
    return SystemRoot() + QStringLiteral("/tmp");
}

// Opens `path` as a folder, without following a symlink, when it is a folder of this user;
// -1 otherwise.
int OpenOwnFolder(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

QString PrivateTempFolder()
{
    const QString folder = PrivateTempPath();
    const QByteArray name = QFile::encodeName(folder);
    // The system root itself is never made here: a companion outliving its root must not
    // bring it back.
    ::mkdir(name.constData(), S_IRWXU);
    const int fd = OpenOwnFolder(folder);
    if (fd < 0)
        return {};
    // A folder left with wider rights (by hand, or by an older copy) is made private again.
    struct stat info {};
    const bool isPrivate = ::fstat(fd, &info) == 0
                           && ((info.st_mode & 07777) == S_IRWXU || ::fchmod(fd, S_IRWXU) == 0);
    ::close(fd);
    return isPrivate ? folder : QString();
}

bool UsePrivateTempFolder()
{
    const QString folder = PrivateTempFolder();
    return !folder.isEmpty() && ::setenv("TMPDIR", QFile::encodeName(folder).constData(), 1) == 0;
}

void RemovePrivateTempFolder()
{
    const QString folder = PrivateTempPath();
    const int fd = OpenOwnFolder(folder);
    if (fd < 0)
        return;
    ::close(fd);
    // Removes symlinks found inside as links; it never enters them.
    QDir(folder).removeRecursively();
}

bool CreatePrivateFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool MakeFilePrivate(const QString& path)
{
    // Non-blocking: a FIFO of that name must not hold the caller up.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool done = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
                      && ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    return done;
}

}  // namespace platform
