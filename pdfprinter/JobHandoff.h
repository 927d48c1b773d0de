#pragma once
// The mail-store side that PrintPdfAuto hands each conversion row to. The mail-store handler
// implements it (or the conversion job wraps the handler in it). Both calls run on the conversion
// worker thread and return 1 when the row was printed; any other value is a failure.
#include <QString>

namespace pdfprinter {

class ItemJobs;
class StatusWindow;

class JobHandoff {
public:
    virtual ~JobHandoff() = default;
    // Folder scope: prints every item of the folder in conversion row `nRow`, each through a
    // job of `jobs`.
    virtual int ConvertFolderItems(int nRow, ItemJobs& jobs) = 0;
    // Item scope: prints the item `entryId` and waits until the output file is complete.
    virtual int PrintItem(const QString& entryId, StatusWindow* parent) = 0;
};

}  // namespace pdfprinter
