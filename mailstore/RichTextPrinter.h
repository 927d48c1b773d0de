#pragma once
// The rich-text route of an item print: a body file ("abc.rtf" or "abc.txt") printed with the
// item's header block to the virtual printer. The mail store owns this interface; the conversion
// layer implements it over its rich-text holder (conversion::RichEditBodyPrinter), and the
// program hands it to the handler when it assembles the main window. Called on the run's thread.
#include <QString>

class CZorlaOutlookHandler;

namespace pdfprinter {
struct PrintJob;
}

namespace mailstore {

class RichTextPrinter {
public:
    virtual ~RichTextPrinter() = default;
    // Prints `strFile` (bRtf 1 RTF, 0 text) with the header block of `handler`'s current item,
    // on the paper of the item's job `job`.
    virtual void PrintBodyFile(CZorlaOutlookHandler& handler, const QString& strFile, int bRtf,
                               const pdfprinter::PrintJob& job) = 0;
};

}  // namespace mailstore
