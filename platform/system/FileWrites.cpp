#include "platform/system/FileWrites.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kPartialNameAttempts = 100;

// A file descriptor closed when it goes out of scope (unless closed before, with its result).
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    // 0, or the errno of a failed close (some file systems report a failed write only here).
    int Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : path.left(slash);
}

// Opens a new, uniquely named hidden file in `folder`; its path goes to `path`. The descriptor,
// or -1 with errno set.
int CreatePartialFile(const QByteArray& folder, QByteArray* path)
{
    for (int attempt = 0; attempt < kPartialNameAttempts; ++attempt) {
        *path = folder + "/.partial-"
                + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        // 0666 less the user's umask, as for any new file.
        const int fd = ::open(path->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// 0, or the errno of the failing write.
int WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return 0;
}

// 0, or the errno of the failing read or write.
int CopyContent(int from, int to)
{
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return 0;
        if (const int error = WriteAll(to, buffer, static_cast<size_t>(got)); error != 0)
            return error;
    }
}

// Gives the file `from` the name `to` unless something has that name. 0 or the errno.
int RenameWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that flag: a second name, then the partial one goes.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    // Nor hard links (FAT): look, then rename.
    struct stat existing {};
    if (::lstat(to.constData(), &existing) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// Writes a partial file beside `target` through `write` (0 or an errno), then gives it the
// target's name: over an existing file when `replace`, else only when the name is free. 0 or the
// errno of the first failure, after which the partial file is gone.
int WriteBeside(const QByteArray& target, bool replace, const std::function<int(int fd)>& write)
{
    QByteArray partialPath;
    Descriptor partial(CreatePartialFile(FolderOf(target), &partialPath));
    if (partial.Get() < 0)
        return errno;
    int error = write(partial.Get());
    if (const int closed = partial.Close(); error == 0)
        error = closed;
    if (error == 0 && replace)
        error = ::rename(partialPath.constData(), target.constData()) == 0 ? 0 : errno;
    else if (error == 0)
        error = RenameWithoutReplacing(partialPath, target);
    if (error != 0)
        ::unlink(partialPath.constData());
    return error;
}

}  // namespace

int CreateFolder(const QString& path)
{
    return ::mkdir(QFile::encodeName(path).constData(), 0777) == 0 ? 0 : errno;
}

int CopyToNewFile(const QString& from, const QString& to)
{
    Descriptor source(::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC));
    if (source.Get() < 0)
        return errno;
    return WriteBeside(QFile::encodeName(to), false,
                       [&](int fd) { return CopyContent(source.Get(), fd); });
}

int SaveFileContents(const QString& path, const QByteArray& bytes)
{
    return WriteBeside(QFile::encodeName(path), true, [&](int fd) {
        return WriteAll(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    });
}

}  // namespace platform
