/*
 * Runs two libqpdf steps in this process. Check feeds the PDF through a QPDFJob set up as a check,
 * with qpdf's warnings and errors collected in one string. Encrypt rereads the PDF and writes a
 * copy under R6 encryption, with rights taken from the PDF permission word. Both return false with
 * a reason in `problem`, and Encrypt deletes its output when it throws.
 */
#include "platform/companion/OutputFinisher.h"

#include "platform/companion/ArgumentFile.h"

#include <QFile>

#include <qpdf/Pl_OStream.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFJob.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <iostream>
#include <sstream>

namespace platform::companion {
namespace {

// The longest password the format keys on.
constexpr qsizetype kMaxPasswordBytes = 127;

// The bits of the PDF permission word, numbered from 1.
constexpr quint32 Bit(int number)
{
    return 1u << (number - 1);
}
// Bit(3) is 1 << 2, that is 4.
constexpr quint32 kPrint = Bit(3);
constexpr quint32 kModify = Bit(4);
constexpr quint32 kCopy = Bit(5);
constexpr quint32 kAnnotate = Bit(6);
constexpr quint32 kFillForms = Bit(9);
constexpr quint32 kAccessibility = Bit(10);
constexpr quint32 kAssemble = Bit(11);
constexpr quint32 kFullQualityPrint = Bit(12);

qpdf_r3_print_e PrintRight(quint32 word)
{
    // Word 4 gives low-quality printing, 4 | 2048 (bit 12) gives full, and 2048 alone gives none,
    // because printing needs bit 3.
    if ((word & kPrint) == 0)
        return qpdf_r3p_none;
    return (word & kFullQualityPrint) != 0 ? qpdf_r3p_full : qpdf_r3p_low;
}

std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

}  // namespace

bool OutputFinisher::Check(const QString& pdf, QString* problem)
{
    std::ostringstream report;
    auto logger = QPDFLogger::create();
    logger->setInfo(logger->discard());
    auto reported = std::make_shared<Pl_OStream>("check report", report);
    // Warnings and errors share one stream, so the reason holds both in the order qpdf gave them.
    logger->setWarn(reported);
    logger->setError(reported);
    QPDFJob job;
    job.setLogger(logger);
    job.setMessagePrefix("zirir");
    try {
        job.config()
            ->inputFile(QFile::encodeName(pdf).toStdString())
            ->check()
            ->checkConfiguration();
        job.run();
    } catch (const std::exception& failure) {
        // The exception text follows whatever was logged before it.
        report << failure.what();
        *problem = QString::fromStdString(report.str()).trimmed();
        return false;
    }
    // Any nonzero code fails, including the one qpdf gives for warnings alone.
    if (job.getExitCode() == 0)
        return true;
    *problem = QString::fromStdString(report.str()).trimmed();
    return false;
}

bool OutputFinisher::Encrypt(const QString& pdf, const QString& encrypted,
                             const Encryption& encryption, QString* problem)
{
    const std::string user = Utf8(encryption.userPassword);
    // Without a permission password the open password guards the rights as well.
    const std::string owner = encryption.ownerPassword.isEmpty() ? user
                                                                 : Utf8(encryption.ownerPassword);
    // The limits are on UTF-8 bytes: 64 two-byte characters make 128 bytes and are refused.
    if (static_cast<qsizetype>(user.size()) > kMaxPasswordBytes
        || static_cast<qsizetype>(owner.size()) > kMaxPasswordBytes) {
        *problem = QStringLiteral("a password is longer than 127 bytes");
        return false;
    }
    const quint32 word = encryption.permissions;
    try {
        // The writer keeps the name it is given (it seeds the document ID with it), so the bytes
        // must live as long as the writer does.
        const QByteArray source = QFile::encodeName(pdf);
        const QByteArray target = QFile::encodeName(encrypted);
        QPDF document;
        document.processFile(source.constData());
        QPDFWriter writer(document, target.constData());
        // The arguments map bits 10, 5, 11, 6, 9 and 4 to the accessibility, extraction, assembly,
        // annotation, form-filling and modification rights. The final true also encrypts the
        // metadata.
        writer.setR6EncryptionParameters(user.c_str(), owner.c_str(), (word & kAccessibility) != 0,
                                         (word & kCopy) != 0, (word & kAssemble) != 0,
                                         (word & kAnnotate) != 0, (word & kFillForms) != 0,
                                         (word & kModify) != 0, PrintRight(word), true);
        writer.write();
    } catch (const std::exception& failure) {
        *problem = QString::fromStdString(failure.what());
        // A half-written encrypted file is removed.
        QFile::remove(encrypted);
        return false;
    }
    return true;
}

}  // namespace platform::companion
