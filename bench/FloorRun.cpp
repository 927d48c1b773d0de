/*
 * Measures what one in-process Ghostscript instance alone needs to re-write a run's PDFs. Each
 * input is first decrypted with qpdf into the scratch folder. The instance is then started once
 * with the options the run's job would use and fed every plain input in turn. A PDF that fails to
 * decrypt or convert counts in `failed`. When the library will not load or the instance will not
 * start, `problem` says why and both times stay 0. Only the span from Start to End is timed, so
 * decryption and option building are left out.
 */
#include "bench/FloorRun.h"

#include "pdfprinter/PrintJob.h"
#include "platform/companion/ArgumentFile.h"
#include "platform/companion/GhostscriptInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <ctime>
#include <exception>

namespace bench {
namespace {

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Writes `pdf` without its encryption to `plain`.
bool Decrypt(const QString& pdf, const QString& password, const QString& plain)
{
    try {
        const QByteArray source = QFile::encodeName(pdf);
        const QByteArray target = QFile::encodeName(plain);
        const QByteArray secret = password.toUtf8();
        QPDF document;
        // A null password opens the file as unencrypted, and the writer then drops any encryption
        // the source had.
        document.processFile(source.constData(), password.isEmpty() ? nullptr : secret.constData());
        QPDFWriter writer(document, target.constData());
        writer.setPreserveEncryption(false);
        writer.write();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

FloorResult RunFloor(const QStringList& pdfs, const QString& password, const QString& scratch,
                     const pdfprinter::PrintJob& job)
{
    FloorResult result;
    QDir().mkpath(scratch);
    QStringList inputs;
    for (int i = 0; i < pdfs.size(); ++i) {
        const QString plain = scratch + QStringLiteral("/in-%1.pdf").arg(i);
        if (Decrypt(pdfs[i], password, plain))
            inputs << plain;
        else
            ++result.failed;
    }
    // The companion's options, as the run's jobs had them: its argument file's lines without
    // the encryption (the companion encrypts with qpdf afterwards, not with Ghostscript).
    QString gsPath;
    QString gsLib;
    pdfprinter::ReadGhostscriptPaths(&gsPath, &gsLib, job.showMessage);
    QByteArray lines;
    for (const QString& line :
         pdfprinter::ArgumentLines(gsPath, gsLib, QStringLiteral("/dev/null"), job))
        lines += line.toUtf8() + "\r\n";
    platform::companion::ArgumentFile arguments;
    arguments.Parse(lines);
    QStringList words = arguments.Arguments();
    words.removeLast();  // the job's input, "-"

    platform::companion::GhostscriptInstance gs;
    if (!gs.Load(arguments.Library())) {
        result.problem = gs.Problem();
        return result;
    }
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = ThreadCpuMs();
    if (gs.Start(words) != 0) {
        result.problem = QStringLiteral("Ghostscript did not start: ")
                         + QString::fromUtf8(gs.Messages());
        return result;
    }
    for (int i = 0; i < inputs.size(); ++i) {
        const QString output = scratch + QStringLiteral("/out-%1.pdf").arg(i);
        // An item counts only if Run returns 0 and its output file exists afterwards.
        if (gs.Run(inputs[i], output) == 0 && QFile::exists(output))
            ++result.items;
        else
            ++result.failed;
    }
    gs.End();
    // Only this thread's CPU is taken, because the instance runs inside this process.
    result.cpuMs = ThreadCpuMs() - cpuStart;
    result.wallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    return result;
}

}  // namespace bench
