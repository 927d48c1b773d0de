#pragma once

#include <QMarginsF>
#include <QPageSize>
#include <QRect>
#include <QString>

#include <functional>

class QPainter;
class QTextDocument;

namespace mailformat {

// Paints a text document page by page: into a PDF (QPdfWriter) for the item print, or onto
// any QPainter whose device takes pages (the spooler's printer device context).
class DocumentPainter {
public:
    // Lays the document out for the painter's device (the document is changed: see
    // PrepareForPrint, and its paint device and page size) and paints every page into
    // renderRect, given in the device's pixels. Pages break between lines, so each line is
    // drawn once; content wider than renderRect (after wrapping) is scaled down to fit.
    // Between pages it calls newPage, which starts the next page on the device; painting
    // stops when it returns false. Returns the number of pages painted. An empty render
    // rectangle paints nothing.
    static int PaintPages(QTextDocument& document, QPainter& painter, const QRectF& renderRect,
                          const std::function<bool()>& newPage);

    // Makes the document printable: no ligatures (text extraction would give them back as
    // one compatibility character), and every line wraps at the width, preformatted text
    // and words longer than a line included.
    static void PrepareForPrint(QTextDocument& document);

    // Writes the document to a PDF file of the given page size and margins (millimetres).
    // False when the file cannot be written.
    static bool PrintToPdf(QTextDocument& document, const QString& path, const QPageSize& pageSize,
                           const QMarginsF& marginsMm = QMarginsF(20, 20, 20, 20),
                           const QString& title = QString());

    // The rich-text print's render area in device pixels: the printable area cut down to
    // whole inches (8.27 in becomes 8 in), less a one-inch margin on every side. An empty
    // rectangle when a resolution is zero or nothing is left inside the margins.
    static QRect WholeInchRenderRect(int horzRes, int vertRes, int dpiX, int dpiY);
};

}  // namespace mailformat
