#pragma once
// The Ghostscript argument file as the companion converter reads it: UTF-8 text (the paths of
// this system are UTF-8), one entry per line (CR LF or LF), the Ghostscript library on the
// first line and Ghostscript's arguments on the others. Empty argument lines are left out:
// Ghostscript would take an empty argument for a file name and fail. The include option
// -I"A";"B"; becomes -IA:B, the form Ghostscript on this system reads. The interpreter option
// "-dNEWPDF=false" follows the program name.
//
// The encryption options ("-sOwnerPassword=", "-sUserPassword=", "-dPermissions=",
// "-dEncryptionR=", "-dKeyLength=") are taken away from Ghostscript's arguments: pdfwrite can
// only write RC4, so the companion encrypts the finished file itself (OutputFinisher).
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform::companion {

// What the argument file asks of the finished PDF's encryption.
struct Encryption {
    QString ownerPassword;  // the permission password ("" when none)
    QString userPassword;   // the open password ("" when none)
    // The PDF permission word; every right when the file names none.
    quint32 permissions = 0xFFFFFFFC;

    // A file is encrypted only when it gets a password (an open or a permission password).
    bool Wanted() const { return !ownerPassword.isEmpty() || !userPassword.isEmpty(); }
};

class ArgumentFile {
public:
    // False when the file cannot be read.
    bool Load(const QString& path);
    void Parse(const QByteArray& bytes);

    QString Library() const { return m_library; }
    // Ghostscript's arguments, the program name ("PS2PDF") first; no encryption option.
    QStringList Arguments() const { return m_arguments; }
    const Encryption& EncryptionOf() const { return m_encryption; }
    // The value of "-sOutputFile=" ("" when there is none).
    QString OutputFile() const;
    // Replaces the value of "-sOutputFile=".
    void SetOutputFile(const QString& path);

private:
    bool TakeEncryptionOption(const QString& line);

    QString m_library;
    QStringList m_arguments;
    Encryption m_encryption;
};

}  // namespace platform::companion
