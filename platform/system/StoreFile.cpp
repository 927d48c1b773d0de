/*
 * Reads a store file through one non-blocking open and an fstat on that descriptor, so the type
 * check, the size limit and the recorded version all describe the very file whose bytes are read,
 * and sorts the outcome into missing, read or unreadable with a short reason. Damage reports share
 * process-wide tables under one mutex: g_reported remembers the last version reported per path so
 * repeats are dropped, and g_pending holds a ticket per path so only the newest queued report
 * shows a box, and only if the file is still unchanged when the GUI thread runs it.
 */
#include "platform/system/StoreFile.h"

#include "platform/system/FileWrites.h"
#include "platform/system/GuiThreadCall.h"
#include "platform/system/MessageBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

FileVersion VersionOf(const struct stat& info)
{
    // Both times become nanoseconds since the epoch, e.g. 2 s and 5 ns give 2000000005; ctime
    // joins mtime because it moves on any change, even one that sets mtime back.
    return FileVersion{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino),
                       static_cast<qint64>(info.st_size),
                       static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                       static_cast<qint64>(info.st_ctim.tv_sec) * 1000000000
                           + info.st_ctim.tv_nsec};
}

QString KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe (FIFO), not a file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a file");
    return QStringLiteral("it is not a regular file");
}

StoreFile::Content Unreadable(const QString& reason, const struct stat& info)
{
    StoreFile::Content content;
    content.state = StoreFile::State::Unreadable;
    content.reason = reason;
    content.version = VersionOf(info);
    return content;
}

// Nothing opens at the path: missing, a link that leads nowhere, or no right to read.
StoreFile::Content NotOpened(const QByteArray& path, int error)
{
    struct stat info {};
    // stat follows links, so success here means a file exists that could not be opened, for
    // instance for lack of rights, and the open's error is the reason.
    if (::stat(path.constData(), &info) == 0)
        return Unreadable(qt_error_string(error), info);
    if (::lstat(path.constData(), &info) != 0)
        return error == ENOENT ? StoreFile::Content{} : Unreadable(qt_error_string(error), info);
    // stat failed yet lstat found the name: a link whose target is gone.
    if (S_ISLNK(info.st_mode))
        return Unreadable(QStringLiteral("it is a symbolic link that leads to no file"), info);
    return Unreadable(qt_error_string(error), info);
}

// Retries reads cut short by a signal and stops at end of file or at any other error; a file that
// shrank after fstat ends short, so false, with bytes cut to what arrived.
bool ReadAll(int fd, qint64 size, QByteArray* bytes)
{
    bytes->resize(size);
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes->data() + done, static_cast<size_t>(size - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    bytes->resize(done);
    return done == size;
}

// The line and column (from 1) of a byte offset.
QString Position(const QByteArray& bytes, int offset)
{
    int line = 1;
    int column = 1;
    for (int i = 0; i < offset && i < bytes.size(); ++i) {
        if (bytes.at(i) == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

std::mutex g_reportLock;
// A path whose recorded version equals a new report's is not shown again until ForgetDamage or a
// different version.
QHash<QString, FileVersion> g_reported;  // guarded by g_reportLock
// The reports queued and not shown yet, by path: the number each was queued under.
QHash<QString, quint64> g_pending;  // guarded by g_reportLock
// Raised for every queued report, so a newer report of the same path overwrites the ticket and the
// older queued call finds a mismatch.
quint64 g_lastTicket = 0;           // guarded by g_reportLock

void ShowIfStillDamaged(const QString& path, const FileVersion& version, const QString& text,
                        quint64 ticket)
{
    {
        std::lock_guard lock(g_reportLock);
        const auto pending = g_pending.constFind(path);
        if (pending == g_pending.constEnd() || *pending != ticket)
            return;  // shown meanwhile, or a newer report follows
        g_pending.erase(pending);
    }
    FileVersion now;
    // Checked again on the GUI thread: a file that has vanished or differs in any field of its
    // version was replaced after the report, and no box appears.
    if (!StoreFile::CurrentVersion(path, &now) || !(now == version))
        return;
    ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

StoreFile::Content StoreFile::Read(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer for good.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return NotOpened(name, errno);
    Content content;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        content = NotOpened(name, errno);
    } else if (!S_ISREG(info.st_mode)) {
        content = Unreadable(KindOf(info.st_mode), info);
    } else if (info.st_size > kMaxBytes) {
        // kMaxBytes >> 20 turns 64 MiB into the 64 of the message.
        content = Unreadable(QStringLiteral("it is larger than %1 MB").arg(kMaxBytes >> 20), info);
    } else if (!ReadAll(fd, info.st_size, &content.bytes)) {
        content = Unreadable(QStringLiteral("it cannot be read to its end"), info);
    } else {
        // Any failed branch has replaced content whole, so state, bytes and version never mix two
        // outcomes.
        content.state = State::Read;
        content.version = VersionOf(info);
    }
    ::close(fd);
    return content;
}

bool StoreFile::CurrentVersion(const QString& path, FileVersion* version)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // stat gives a link's target, as Read sees it; lstat covers a link to nowhere, so its version
    // matches the one NotOpened recorded for that damage.
    if (::stat(name.constData(), &info) != 0 && ::lstat(name.constData(), &info) != 0)
        return false;
    *version = VersionOf(info);
    return true;
}

bool StoreFile::Write(const QString& path, const QByteArray& bytes, QString* reason)
{
    const QFileInfo info(path);
    // A dangling link has an empty canonical path, taken as ENOENT, so nothing is created at its
    // far end.
    const QString target = info.isSymLink() ? info.canonicalFilePath() : path;
    const int error = target.isEmpty() ? ENOENT : SaveFileContents(target, bytes);
    if (error != 0 && reason != nullptr)
        *reason = qt_error_string(error);
    return error == 0;
}

bool StoreFile::ParseObject(const QByteArray& bytes, QJsonObject* object, QString* reason)
{
    if (bytes.trimmed().isEmpty()) {
        *object = {};
        return true;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        *reason = QStringLiteral("%1: %2").arg(Position(bytes, error.offset), error.errorString());
        return false;
    }
    if (!document.isObject()) {
        *reason = QStringLiteral("its top level is not a JSON object");
        return false;
    }
    *object = document.object();
    return true;
}

void StoreFile::ReportDamage(const QString& path, const FileVersion& version, const QString& text)
{
    QCoreApplication* app = QCoreApplication::instance();
    quint64 ticket = 0;
    {
        std::lock_guard lock(g_reportLock);
        const auto known = g_reported.constFind(path);
        // Returns even while the earlier box for this version is still queued.
        if (known != g_reported.constEnd() && *known == version)
            return;
        g_reported.insert(path, version);
        // A ticket is drawn only when a box will be queued; with no application object the box is
        // shown at once on the calling thread.
        if (app != nullptr) {
            ticket = ++g_lastTicket;
            g_pending.insert(path, ticket);
        }
    }
    if (app == nullptr) {
        ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The lambda holds copies of path, version and text, since it runs later on the application's
    // thread.
    PostToThreadOf(
        app, [path, version, text, ticket] { ShowIfStillDamaged(path, version, text, ticket); });
}

void StoreFile::ShowDamage(const QString& path, const FileVersion& version, const QString& text)
{
    {
        std::lock_guard lock(g_reportLock);
        g_reported.insert(path, version);
        // Removing the ticket makes any queued ShowIfStillDamaged for this path return early, and
        // the recorded version drops later reports of the same version.
        g_pending.remove(path);
    }
    ShowMessage(text, MB_OK | MB_ICONSTOP);
}

void StoreFile::ForgetDamage(const QString& path)
{
    std::lock_guard lock(g_reportLock);
    // The next ReportDamage of this path shows a box even for a version reported before, and a
    // report still queued is dropped.
    g_reported.remove(path);
    g_pending.remove(path);
}

}  // namespace platform
