#pragma once
// The floor the benchmark compares a run with: one persistent Ghostscript (the companion's
// Ghostscript instance, in this process) re-writes the run's own PDFs, decrypted first, with the
// companion's options, one after the other. Its wall time and CPU time per item are what
// Ghostscript alone needs for these PDFs on this machine.
#include <QString>
#include <QStringList>

namespace pdfprinter {
struct PrintJob;
}

namespace bench {

struct FloorResult {
    int items = 0;
    int failed = 0;
    double wallMs = 0;  // from Ghostscript's start to its end
    double cpuMs = 0;   // of the thread that ran it
    QString problem;    // why there is no floor, when there is none
};

// `pdfs`: the run's PDFs; `password`: their open password (empty: not encrypted). The options
// are those of the run's jobs: `job`, the job the run set up last.
FloorResult RunFloor(const QStringList& pdfs, const QString& password, const QString& scratch,
                     const pdfprinter::PrintJob& job);

}  // namespace bench
