#pragma once
// The Ghostscript argument file as the companion converter reads it: 8-bit text, one entry per
// line (CR LF or LF), the Ghostscript library on the first line and Ghostscript's arguments on
// the others. Each byte is the character of the same code (ISO 8859-1); the arguments are handed
// to Ghostscript as UTF-8. Empty argument lines are left out: Ghostscript would take an empty
// argument for a file name and fail. The include option -I"A";"B"; becomes -IA:B, the form
// Ghostscript on this system reads. The interpreter option "-dNEWPDF=false" follows the
// program name.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform::companion {

class ArgumentFile {
public:
    // False when the file cannot be read.
    bool Load(const QString& path);
    void Parse(const QByteArray& bytes);

    QString Library() const { return m_library; }
    // Ghostscript's arguments, the program name ("PS2PDF") first.
    QStringList Arguments() const { return m_arguments; }
    // The value of "-sOutputFile=" ("" when there is none).
    QString OutputFile() const;
    // Replaces the value of "-sOutputFile=".
    void SetOutputFile(const QString& path);

private:
    QString m_library;
    QStringList m_arguments;
};

}  // namespace platform::companion
