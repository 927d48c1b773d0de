#pragma once
// The mail-store side that PrintPdfAuto hands each conversion row to. The mail-store handler
// implements it. Both calls run on the conversion worker thread and return 1 when the row was
// printed; any other value is a failure.
#include <QString>
#include <QtGlobal>

namespace pdfprinter {

class ItemJobs;
struct PrintJob;

class JobHandoff {
public:
    virtual ~JobHandoff() = default;
    // Folder scope: prints every item of the folder in conversion row `nRow`, each through a
    // job of `jobs`.
    virtual int ConvertFolderItems(int nRow, ItemJobs& jobs) = 0;
    // Item scope: prints the item `entryId` through the row's own job `job` and waits until its
    // output file is complete. `parentWindow`: the window handed to the library's print
    // operation (0: none).
    virtual int PrintItem(const QString& entryId, quintptr parentWindow, const PrintJob& job) = 0;
};

}  // namespace pdfprinter
