// zirir: the companion converter. The port monitor runs it for every print job with the job on
// standard input; it reads the argument file "pdfwrite.txt" of the working folder (or the file
// named as its one argument) and has Ghostscript turn the job into the output file named there.
// Ghostscript starts before the job arrives (see GhostscriptRunner).
#include "platform/companion/GhostscriptRunner.h"
#include "platform/system/SystemPaths.h"

#include <sys/stat.h>

using platform::companion::GhostscriptRunner;

int main(int argc, char** argv)
{
    ::umask(S_IRWXG | S_IRWXO);  // the output and every scratch file are the owner's only
    GhostscriptRunner::InstallTerminationCleanup();
    GhostscriptRunner::OfferStandby();
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : platform::WorkingFolder() + QStringLiteral("/pdfwrite.txt");
    GhostscriptRunner runner(path);
    runner.Prepare();
    if (!GhostscriptRunner::WaitForJob()) {
        const int signalNumber = GhostscriptRunner::TerminatedBy();
        return signalNumber != 0 ? 128 + signalNumber : GhostscriptRunner::NoJob;
    }
    return runner.Convert();
}
