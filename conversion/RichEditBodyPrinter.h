#pragma once
// The rich-text route of the mail store's item print over this layer's rich-text holder: each
// body file is loaded into a holder of its own and printed with PrintRtfToVirtualPrinter.
// Stateless; any thread (the run's worker thread in the program).
#include "mailstore/RichTextPrinter.h"

namespace conversion {

class RichEditBodyPrinter : public mailstore::RichTextPrinter {
public:
    void PrintBodyFile(CZorlaOutlookHandler& handler, const QString& strFile, int bRtf,
                       const pdfprinter::PrintJob& job) override;
};

}  // namespace conversion
