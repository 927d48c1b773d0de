/*
 * Prints one body file by loading it into a fresh rich-text holder on each call and handing that
 * holder to PrintRtfToVirtualPrinter.
 */
#include "conversion/RichEditBodyPrinter.h"

#include "conversion/CRichEditCtrlCustom.h"
#include "conversion/RichEditPrint.h"

namespace conversion {

void RichEditBodyPrinter::PrintBodyFile(CZorlaOutlookHandler& handler, const QString& strFile,
                                        int bRtf, const pdfprinter::PrintJob& job)
{
    CRichEditCtrlCustom richEdit;
    PrintRtfToVirtualPrinter(richEdit, &handler, strFile, bRtf, job);
}

}  // namespace conversion
