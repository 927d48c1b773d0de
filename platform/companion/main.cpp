// zirir: the companion converter. The port monitor runs it for every print job with the job on
// standard input; it reads the argument file "pdfwrite.txt" of the working folder (or the file
// named as its one argument) and has Ghostscript turn the job into the output file named there.
#include "platform/companion/ArgumentFile.h"
#include "platform/companion/GhostscriptRunner.h"
#include "platform/system/SystemPaths.h"

#include <cstdio>

using platform::companion::ArgumentFile;
using platform::companion::GhostscriptRunner;

int main(int argc, char** argv)
{
    GhostscriptRunner::InstallTerminationCleanup();
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : platform::WorkingFolder() + QStringLiteral("/pdfwrite.txt");
    ArgumentFile arguments;
    if (!arguments.Load(path)) {
        std::fprintf(stderr, "zirir: cannot read %s\n", qPrintable(path));
        return GhostscriptRunner::NoArguments;
    }
    return GhostscriptRunner::Run(arguments);
}
