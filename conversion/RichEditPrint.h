#pragma once
// The fallback print of an item's body: the body file written by the mail-store handler
// ("abc.rtf" or "abc.txt" in the working folder) is loaded into a rich-text holder, the item's
// header block is put in front of it, and the whole is printed, page by page, to the virtual
// printer as the document "(Untitled)". The printed pages are whole inches of the paper with a
// one-inch margin on every side.
//
// Runs on the conversion worker thread; no widget is involved.
#include <QByteArray>
#include <QPageSize>
#include <QRect>
#include <QString>

#include <functional>

class CRichEditCtrlCustom;
class CZorlaOutlookHandler;

namespace pdfprinter {
struct PrintJob;
}

// Replaces the control's content with the file and returns the number of characters loaded;
// 0 when the file cannot be opened (the control then keeps its content). bRtf 1 reads RTF
// (encapsulated HTML is unwrapped); anything else reads text: lines ended by CR LF or LF, each
// byte the character of the same code, or UTF-8 when the file begins with a UTF-8 byte-order
// mark; every line, the last one included, is followed by one line feed.
int LoadFileIntoControl(CRichEditCtrlCustom& ctrl, const QString& strFile, int bRtf);

// Prints the body file with the header block of `handler`'s current item
// (CZorlaOutlookHandler::BuildItemHeaderText; none when `handler` is null) to the virtual
// printer chosen through GetPrinterDevSettings, on the paper size of the item's job
// (`job`.g_strPaperSize, else the printer's own). Reports nothing: a failure shows only as
// missing printer output. A file that cannot be opened prints nothing; an empty body prints the
// header alone.
void PrintRtfToVirtualPrinter(CRichEditCtrlCustom& richEdit, CZorlaOutlookHandler* handler,
                              const QString& strFile, int bRtf, const pdfprinter::PrintJob& job);

class QPainter;

namespace conversion {

// Paints the control's content page by page on a device whose printable area is `printable`
// (device pixels at `dpi` dots per inch): the area cut down to whole inches, less one inch on
// every side. startPage gives the painter of a new page (null ends the printing), endPage ends
// it. Returns the number of pages painted; none when nothing fits inside the margins.
int PaintRichEditPages(CRichEditCtrlCustom& ctrl, const QRect& printable, int dpi,
                       const std::function<QPainter*()>& startPage,
                       const std::function<void()>& endPage);

// The same pages as a PDF of `paper` (printable area: the whole sheet at 600 dpi) titled
// "(Untitled)", for a look at the layout without a printer. `pages` receives the number of
// pages painted. Empty bytes when nothing fits inside the margins.
QByteArray RenderRichEditPages(CRichEditCtrlCustom& ctrl, QPageSize::PageSizeId paper,
                               int* pages = nullptr);

}  // namespace conversion
