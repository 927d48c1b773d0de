#pragma once
// The exception of a failed file operation: what went wrong (the cause), the operating system's
// error number, and the file concerned. Raised by the settings file when it cannot create,
// empty, read or write a file; callers show their own messages.
#include <QByteArray>
#include <QString>

#include <exception>

class CFileException : public std::exception {
public:
    // The kinds of failure, in the order the program has always numbered them.
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    CFileException(int cause, long osError, QString fileName, QString description = {});

    // The cause that best describes the operating system's error number `osError`.
    static int OsErrorToCause(long osError);
    // Raises the exception for the error number `osError` (errno) on `fileName`.
    [[noreturn]] static void ThrowOsError(long osError, const QString& fileName);

    // A readable account: the description when there is one, else the system's text.
    QString ErrorMessage() const;
    const char* what() const noexcept override;

    int m_cause = none;
    long m_lOsError = 0;
    QString m_strFileName;
    QString m_strDescription;

private:
    QByteArray m_what;
};
