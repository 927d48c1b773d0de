#pragma once
// Runs Ghostscript in this process through its library (dlopen of the library the argument file
// names), with the job on standard input. Ghostscript writes to a partial file beside the output
// ("<output>.part<pid>"), which becomes the output only when Ghostscript succeeded; on a failure,
// or when the process is terminated, the partial file is removed, so a failed job never leaves a
// finished-looking output behind.
#include <QString>

namespace platform::companion {

class ArgumentFile;

class GhostscriptRunner {
public:
    enum Result { Done = 0, NoArguments = 2, NoLibrary = 3, GhostscriptFailed = 4 };

    // Runs the job; the process exit code is the result.
    static Result Run(ArgumentFile arguments);
    // Removes the partial output when SIGTERM, SIGINT or SIGHUP arrive.
    static void InstallTerminationCleanup();
};

}  // namespace platform::companion
