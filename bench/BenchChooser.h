#pragma once
// pagevane-bench --profiles N: times the "Choose Profile..." dialog of My Mailbox with N
// profiles in the profile store, through the real handler and the real dialog; with a PST, also
// the Open of that PST, whose temporary profile goes into the same store.
#include <QString>

namespace bench {

// Prints the timings; returns the process exit code.
int RunChooserBench(int profiles, const QString& pst);

}  // namespace bench
