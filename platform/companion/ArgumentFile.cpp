#include "platform/companion/ArgumentFile.h"

#include <QFile>

namespace platform::companion {
namespace {
const QString kOutputOption = QStringLiteral("-sOutputFile=");
}

bool ArgumentFile::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    Parse(file.readAll());
    return true;
}

void ArgumentFile::Parse(const QByteArray& bytes)
{
    m_library.clear();
    m_arguments.clear();
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const QString text = QString::fromLatin1(line);
        if (i == 0)
            m_library = text;
        else if (!text.isEmpty())
            m_arguments << text;
    }
}

QString ArgumentFile::OutputFile() const
{
    for (const QString& argument : m_arguments) {
        if (argument.startsWith(kOutputOption))
            return argument.mid(kOutputOption.size());
    }
    return {};
}

void ArgumentFile::SetOutputFile(const QString& path)
{
    for (QString& argument : m_arguments) {
        if (argument.startsWith(kOutputOption))
            argument = kOutputOption + path;
    }
}

}  // namespace platform::companion
