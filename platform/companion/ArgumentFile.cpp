#include "platform/companion/ArgumentFile.h"

#include <QFile>

namespace platform::companion {
namespace {
const QString kOutputOption = QStringLiteral("-sOutputFile=");
const QString kIncludeOption = QStringLiteral("-I");
// Jobs arrive as PDF. The PDF interpreter that Ghostscript 10.00 uses by default loses the
// text layer of fonts embedded by our own layout (pdftotext then reads Cyrillic as garbage),
// so the converter asks for the older interpreter, which keeps it.
const QString kInterpreterOption = QStringLiteral("-dNEWPDF=false");
const QString kOwnerPasswordOption = QStringLiteral("-sOwnerPassword=");
const QString kUserPasswordOption = QStringLiteral("-sUserPassword=");
const QString kPermissionsOption = QStringLiteral("-dPermissions=");
// Ghostscript's own choice of the RC4 revision and key length, which the companion does not use.
const QString kIgnoredEncryptionOptions[] = {QStringLiteral("-dEncryptionR="),
                                             QStringLiteral("-dKeyLength=")};

// The include option is written as -I"A";"B"; (quoted folders, each ended by ";"). Ghostscript
// here would take the quotes as part of the names and ";" as a letter: it gets -IA:B instead.
QString NativeIncludeOption(const QString& option)
{
    QString folders = option.mid(kIncludeOption.size());
    folders.remove(QLatin1Char('"'));
    return kIncludeOption
           + folders.split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(':'));
}
}  // namespace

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
    m_encryption = Encryption();
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const QString text = QString::fromUtf8(line);
        if (i == 0)
            m_library = text;
        else if (TakeEncryptionOption(text))
            continue;
        else if (text.startsWith(kIncludeOption))
            m_arguments << NativeIncludeOption(text);
        else if (!text.isEmpty())
            m_arguments << text;
        if (m_arguments.size() == 1 && i > 0 && !text.isEmpty())
            m_arguments << kInterpreterOption;
    }
}

// Keeps an encryption option for the finished file; false for every other line.
bool ArgumentFile::TakeEncryptionOption(const QString& line)
{
    if (line.startsWith(kOwnerPasswordOption)) {
        m_encryption.ownerPassword = line.mid(kOwnerPasswordOption.size());
    } else if (line.startsWith(kUserPasswordOption)) {
        m_encryption.userPassword = line.mid(kUserPasswordOption.size());
    } else if (line.startsWith(kPermissionsOption)) {
        // The word is written as a decimal number, signed or not; a word that cannot be read
        // grants nothing.
        bool ok = false;
        const qlonglong word = line.mid(kPermissionsOption.size()).toLongLong(&ok);
        m_encryption.permissions = ok ? static_cast<quint32>(word) : 0;
    } else {
        for (const QString& option : kIgnoredEncryptionOptions) {
            if (line.startsWith(option))
                return true;
        }
        return false;
    }
    return true;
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
