#pragma once
// What the companion does with Ghostscript's finished output before it becomes the output file:
// it checks the file's structure the way `qpdf --check` does (Ghostscript can write a broken
// cross-reference table and still succeed, #16), and, when the job asks for it, writes the file
// again encrypted with AES-256 (the standard security handler, revision 6), because pdfwrite
// can only write RC4. Both run in this process through libqpdf.
#include <QString>

namespace platform::companion {

struct Encryption;

class OutputFinisher {
public:
    // True when `pdf` passes the check with nothing to report (qpdf's exit code 0). Otherwise
    // false, with qpdf's reason in `problem`.
    static bool Check(const QString& pdf, QString* problem);

    // Writes `pdf` to `encrypted`, AES-256 with the passwords and rights of `encryption`. The
    // passwords are taken as their UTF-8 bytes, as the format asks; none may be longer than 127
    // bytes (the format's limit: longer ones are refused here, never cut). False, with the
    // reason in `problem`, when anything fails.
    static bool Encrypt(const QString& pdf, const QString& encrypted, const Encryption& encryption,
                        QString* problem);
};

}  // namespace platform::companion
