#include "pdfprinter/CIniFile.h"

#include "pdfprinter/CFileException.h"
#include "platform/system/MessageBox.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kMissingFileMessage = QStringLiteral(
    "Missing configuration setting file please re-install the software.");
const QString kKeyNotCreated = QStringLiteral("Key could not be created");

// Files held by the objects of this process, by device and inode. flock() alone would do between
// open file descriptions, but this also covers a file reached through another name.
class HeldFiles {
public:
    static bool Hold(int fd)
    {
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            return false;
        std::lock_guard lock(Mutex());
        return Files().insert({info.st_dev, info.st_ino}).second;
    }
    static void Release(int fd)
    {
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            return;
        std::lock_guard lock(Mutex());
        Files().erase({info.st_dev, info.st_ino});
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::set<std::pair<dev_t, ino_t>>& Files()
    {
        static std::set<std::pair<dev_t, ino_t>> files;
        return files;
    }
};

QByteArray NativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// Takes the exclusive hold on an open file: 0, or the errno of the failure. A lock that another
// process holds is waited for a moment: a process this one is starting on another thread (a
// companion) holds a copy of every open file until it runs its program, the lock of a file this
// process has just closed included (#24).
int HoldExclusively(int fd)
{
    constexpr int kLockAttempts = 50;
    constexpr useconds_t kLockPauseUs = 10000;
    if (!HeldFiles::Hold(fd))
        return EWOULDBLOCK;
    for (int attempt = 1; ::flock(fd, LOCK_EX | LOCK_NB) != 0; ++attempt) {
        const int error = errno;
        if ((error != EWOULDBLOCK && error != EINTR) || attempt == kLockAttempts) {
            HeldFiles::Release(fd);
            return error;
        }
        ::usleep(kLockPauseUs);
    }
    return 0;
}

// Releases the hold and closes the file.
void CloseHeld(int fd)
{
    HeldFiles::Release(fd);
    ::close(fd);  // also drops the flock
}

// Opens a file that must be a regular one (a folder, a pipe or a device is refused without
// blocking): the descriptor, or -1 with errno set.
int OpenRegularFile(const QString& path, int flags, mode_t mode = 0666)
{
    const int fd = ::open(NativePath(path).constData(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = error;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool WriteAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(fd, data.constData() + done,
                                        static_cast<size_t>(data.size() - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += written;
    }
    return true;
}

bool SameFile(int fd, const QString& path)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::stat(NativePath(path).constData(), &named) == 0
           && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Writes `data` into a new file beside `target` and renames it over `target`, so that the old
// content stays whole until the new one is complete. With `keepOpen` the new file is returned
// open and held exclusively (held before the rename, so it is never free for others); else it
// is closed and -1 returned. Raises CFileException.
int WriteAside(const QString& target, const QByteArray& data, bool keepOpen)
{
    const QFileInfo info(target);
    QByteArray pattern = NativePath(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                    + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        CFileException::ThrowOsError(errno, target);

    auto fail = [&](int error, bool held) {
        ::unlink(pattern.constData());
        if (held)
            CloseHeld(fd);
        else
            ::close(fd);
        CFileException::ThrowOsError(error, target);
    };
    struct stat old {};
    if (::stat(NativePath(target).constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    bool held = false;
    if (keepOpen) {
        if (const int error = HoldExclusively(fd); error != 0)
            fail(error, false);
        held = true;
    }
    if (!WriteAll(fd, data))
        fail(errno, held);
    if (::fsync(fd) != 0)
        fail(errno, held);
    if (::rename(pattern.constData(), NativePath(target).constData()) != 0)
        fail(errno, held);
    if (keepOpen)
        return fd;
    ::close(fd);
    return -1;
}

bool IsAsciiUpper(char16_t c)
{
    return c >= u'A' && c <= u'Z';
}

}  // namespace

// --- names ---------------------------------------------------------------------------------

bool CIniFile::NamesEqual(const QString& a, const QString& b)
{
    const QString left = a.trimmed();
    const QString right = b.trimmed();
    if (left.size() != right.size())
        return false;
    for (qsizetype i = 0; i < left.size(); ++i) {
        char16_t x = left.at(i).unicode();
        char16_t y = right.at(i).unicode();
        if (IsAsciiUpper(x))
            x = static_cast<char16_t>(x + (u'a' - u'A'));
        if (IsAsciiUpper(y))
            y = static_cast<char16_t>(y + (u'a' - u'A'));
        if (x != y)
            return false;
    }
    return true;
}

// --- keys and sections ---------------------------------------------------------------------

bool CIniFile::CIniSection::CIniKey::SetName(const QString& name)
{
    for (const auto& key : m_pSection->m_Keys) {
        if (key.get() != this && NamesEqual(key->m_strName, name))
            return false;
    }
    m_strName = name.trimmed();
    return true;
}

CIniFile::CIniSection::CIniKey* CIniFile::CIniSection::FindKey(const QString& name) const
{
    for (const auto& key : m_Keys) {
        if (NamesEqual(key->GetName(), name))
            return key.get();
    }
    return nullptr;
}

CIniFile::CIniSection::CIniKey* CIniFile::CIniSection::GetKey(const QString& name)
{
    if (CIniKey* found = FindKey(name))
        return found;
    auto key = std::make_unique<CIniKey>(this);
    key->SetName(name);
    m_Keys.push_back(std::move(key));
    return m_Keys.back().get();
}

QString CIniFile::CIniSection::GetKeyValue(const QString& name) const
{
    const CIniKey* key = FindKey(name);
    return key != nullptr ? key->GetValue() : QString();
}

bool CIniFile::CIniSection::SetName(const QString& name)
{
    for (const auto& section : m_pIniFile->m_Sections) {
        if (section.get() != this && NamesEqual(section->m_strName, name))
            return false;
    }
    m_strName = name.trimmed();
    return true;
}

CIniFile::CIniSection* CIniFile::FindSection(const QString& name) const
{
    for (const auto& section : m_Sections) {
        if (NamesEqual(section->GetName(), name))
            return section.get();
    }
    return nullptr;
}

CIniFile::CIniSection* CIniFile::GetSection(const QString& name)
{
    if (CIniSection* found = FindSection(name))
        return found;
    auto section = std::make_unique<CIniSection>(this);
    section->SetName(name);
    m_Sections.push_back(std::move(section));
    return m_Sections.back().get();
}

void CIniFile::RemoveAll()
{
    m_Sections.clear();
}

// --- the file ------------------------------------------------------------------------------

CIniFile::CIniFile(platform::MessageHandler showMessage) : m_showMessage(std::move(showMessage))
{
}

CIniFile::CIniFile(const QString& path, platform::MessageHandler showMessage)
    : m_showMessage(std::move(showMessage))
{
    m_bReadOnly = true;
    OpenAndLoad(path, OpenMode::ReadOnly);
}

CIniFile::~CIniFile()
{
    if (IsOpen()) {
        RemoveAll();
        ReleaseFile();
    }
}

void CIniFile::Close()
{
    RemoveAll();
    ReleaseFile();
}

void CIniFile::ReleaseFile()
{
    if (m_fd >= 0)
        CloseHeld(m_fd);
    m_fd = -1;
    m_strFileName.clear();
}

int CIniFile::OpenFile(const QString& path, OpenMode mode)
{
    int flags = O_RDONLY;
    if (mode == OpenMode::ReadWrite)
        flags = O_RDWR;
    else if (mode == OpenMode::CreateOrEmpty)
        flags = O_RDWR | O_CREAT;
    const int fd = OpenRegularFile(path, flags);
    if (fd < 0)
        return errno;
    if (const int error = HoldExclusively(fd); error != 0) {
        ::close(fd);
        return error;
    }
    // Emptied only once held, so a file in use by another object is never cut.
    if (mode == OpenMode::CreateOrEmpty && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        CloseHeld(fd);
        return error;
    }
    m_fd = fd;
    m_strFileName = path;
    return 0;
}

void CIniFile::OpenAndLoad(const QString& path, OpenMode mode)
{
    if (IsOpen())
        Close();
    if (OpenFile(path, mode) != 0) {
        platform::ShowMessage(m_showMessage, kMissingFileMessage,
                              platform::MB_OK | platform::MB_ICONHAND);
        return;
    }
    LoadReportingFailure();
}

// None of the readers of the settings file expects Load to fail: an open reports the failure
// itself and leaves the object closed, which every reader already handles.
void CIniFile::LoadReportingFailure()
{
    try {
        Load();
    } catch (const CFileException& error) {
        const QString text = error.m_strDescription.isEmpty() ? kMissingFileMessage
                                                              : error.m_strDescription;
        platform::ShowMessage(m_showMessage, text, platform::MB_OK | platform::MB_ICONHAND);
    }
}

QString CIniFile::SetAsideDamaged(const QString& path)
{
    {
        CIniFile probe;
        probe.m_bReadOnly = true;
        if (probe.OpenFile(path, OpenMode::ReadOnly) != 0)
            return {};
        try {
            probe.Load();
            return {};
        } catch (const CFileException& error) {
            if (error.m_strDescription != kKeyNotCreated)
                return {};  // a read error says nothing about the content
        }
    }
    QString target = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = path + QStringLiteral(".damaged-%1").arg(n);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0)
        return {};
    return target;
}

void CIniFile::OpenReadOnly(const QString& path)
{
    m_bReadOnly = true;
    OpenAndLoad(path, OpenMode::ReadOnly);
}

void CIniFile::OpenReadWrite(const QString& path)
{
    m_bReadOnly = false;
    OpenAndLoad(path, OpenMode::ReadWrite);
}

void CIniFile::Create(const QString& path)
{
    if (IsOpen())
        Close();
    if (const int error = OpenFile(path, OpenMode::CreateOrEmpty); error != 0)
        CFileException::ThrowOsError(error, path);
    m_bReadOnly = false;
    Load();
}

void CIniFile::Load()
{
    RemoveAll();
    QByteArray content;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            const QString path = m_strFileName;
            Close();
            throw CFileException(CFileException::hardIO, error, path);
        }
        content.append(buffer, got);
    }

    CIniSection* current = nullptr;
    for (const QByteArray& raw : content.split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))
            && line.size() >= 2) {
            current = GetSection(line.mid(1, line.size() - 2));
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        if (current == nullptr) {
            const QString path = m_strFileName;
            Close();
            throw CFileException(CFileException::genericException, 0, path, kKeyNotCreated);
        }
        current->GetKey(line.left(equals))->SetValue(line.mid(equals + 1));
    }
}

QByteArray CIniFile::Serialize() const
{
    QString text;
    for (const auto& section : m_Sections) {
        text += QLatin1Char('[') + section->GetName() + QStringLiteral("]\r\n");
        for (const auto& key : section->Keys())
            text += key->GetName() + QLatin1Char('=') + key->GetValue() + QStringLiteral("\r\n");
    }
    for (const QChar c : std::as_const(text)) {
        if (c.unicode() > 0xFF)
            throw CFileException(CFileException::genericException, EILSEQ, m_strFileName);
    }
    return text.toLatin1();
}

void CIniFile::Save(const QString& path)
{
    if (m_bReadOnly)
        return;
    // Built whole before anything is written: a text the 8-bit format cannot hold fails here.
    const QByteArray data = Serialize();

    if (path.isEmpty() || (IsOpen() && SameFile(m_fd, path))) {
        if (!IsOpen())
            throw CFileException(CFileException::invalidFile, EBADF, m_strFileName);
        QString target = QFileInfo(m_strFileName).canonicalFilePath();
        if (target.isEmpty())
            target = m_strFileName;
        const int replaced = WriteAside(target, data, true);
        CloseHeld(m_fd);
        m_fd = replaced;
        ::lseek(m_fd, 0, SEEK_END);
        return;
    }

    // Writing to a file another object holds would break its hold: refuse, as a denied share.
    int existing = OpenRegularFile(path, O_RDONLY);
    if (existing < 0 && errno != ENOENT)
        CFileException::ThrowOsError(errno, path);
    if (existing >= 0) {
        if (const int error = HoldExclusively(existing); error != 0) {
            ::close(existing);
            throw CFileException(CFileException::sharingViolation, error, path);
        }
    }
    try {
        WriteAside(path, data, false);
    } catch (...) {
        if (existing >= 0)
            CloseHeld(existing);
        throw;
    }
    if (existing >= 0)
        CloseHeld(existing);
}
