/*
 * Defines the exception for failed file operations. The constructor stores the cause, the error
 * number, the file and the description, then renders ErrorMessage once into a byte copy. what()
 * returns a pointer into that copy, which lives as long as the exception. ThrowOsError pairs an
 * errno value with the cause OsErrorToCause picks for it.
 */
#include "pdfprinter/CFileException.h"

#include <cerrno>
#include <cstring>

CFileException::CFileException(int cause, long osError, QString fileName, QString description)
    : m_cause(cause),
      m_lOsError(osError),
      m_strFileName(std::move(fileName)),
      m_strDescription(std::move(description))
{
    // This runs after every member is set, because ErrorMessage reads all of them.
    m_what = ErrorMessage().toLocal8Bit();
}

int CFileException::OsErrorToCause(long osError)
{
    // Several errno values share one cause. Any unlisted value, such as EINTR, falls to
    // genericException.
    switch (osError) {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case EBUSY:
        return removeCurrentDir;
    case ESPIPE:
        return badSeek;
    case EIO:
        return hardIO;
    case EWOULDBLOCK:
        return sharingViolation;
    case ENOSPC:
    case EDQUOT:
        return diskFull;
    default:
        return genericException;
    }
}

void CFileException::ThrowOsError(long osError, const QString& fileName)
{
    throw CFileException(OsErrorToCause(osError), osError, fileName);
}

QString CFileException::ErrorMessage() const
{
    if (!m_strDescription.isEmpty())
        return m_strDescription;
    // Example: error 0, cause 5 and file "cfg" give "cfg: cause 5". A nonzero error uses the
    // system's text for that number instead.
    const QString reason = m_lOsError != 0
                               ? QString::fromLocal8Bit(std::strerror(static_cast<int>(m_lOsError)))
                               : QStringLiteral("cause %1").arg(m_cause);
    return m_strFileName.isEmpty() ? reason : m_strFileName + QStringLiteral(": ") + reason;
}

const char* CFileException::what() const noexcept
{
    return m_what.constData();
}
