#include "mailstore/PathHelpers.h"

#include <cstring>

namespace {

// The code the program's messages use for "the file already exists"; no errno has it.
constexpr int kAlreadyExists = 183;

}  // namespace

QString FolderOf(QString path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QString();
}

QString FileNameOf(QString path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString ErrorText(int code)
{
    // strerrordesc_np knows exactly the numbers the system has a text for; strerror_r then gives
    // that text in the user's language.
    if (::strerrordesc_np(code) == nullptr)
        return code == kAlreadyExists ? QStringLiteral("Cannot replace file.") : QString();
    char buffer[256] = {};
    const char* text = ::strerror_r(code, buffer, sizeof buffer);
    return QString::fromLocal8Bit(text);
}

void SplitExtension(QString fileName, QString& name, QString& extension)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        name = fileName.left(dot);
        extension = fileName.mid(dot + 1);
    } else {
        name = fileName;
        extension.clear();
    }
}
