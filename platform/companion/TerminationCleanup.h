#pragma once
// What the companion does when it is asked to end (SIGTERM, SIGINT or SIGHUP): during a
// conversion it removes the job's files (its input, the partial output and its encrypted copy)
// and ends at once; otherwise it notes the signal and wakes the wait for input, so that
// Ghostscript is ended properly and takes its scratch files with it.
#include <QString>

namespace platform::companion {

class TerminationCleanup {
public:
    enum Slot { Input, Partial, Encrypted, kSlots };

    static void Install();
    // The signal that came outside a conversion, or 0.
    static int TerminatedBy();
    // Readable once such a signal came; -1 when there is none.
    static int WakeDescriptor();
    // The file the handler removes for `slot` ("" for none).
    static void Keep(Slot slot, const QString& path);
    static void Forget();
    // While set, a signal removes the files kept and ends the process with 128 + the signal.
    static void SetConverting(bool converting);
};

}  // namespace platform::companion
