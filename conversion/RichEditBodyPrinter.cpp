#include "conversion/RichEditBodyPrinter.h"

#include "conversion/CRichEditCtrlCustom.h"
#include "conversion/RichEditPrint.h"

namespace conversion {

void RichEditBodyPrinter::PrintBodyFile(CZorlaOutlookHandler& handler, const QString& strFile,
                                        int bRtf)
{
    CRichEditCtrlCustom richEdit;
    PrintRtfToVirtualPrinter(richEdit, &handler, strFile, bRtf);
}

}  // namespace conversion
