#pragma once
// A printer device context: a document of pages painted with QPainter and sent to a printer of
// the spooler as one job. The pages are laid out as PDF (which the virtual printer's Ghostscript
// reads like PostScript). Page size: the printer's paper (A4 or Letter; A4 for any other), unless
// SetPageSize chose one. One thread uses an object.
//
//   PrinterDC dc(QStringLiteral("Dorvak PS Printer"));
//   dc.StartDoc(QStringLiteral("(Untitled)"));
//   QPainter* painter = dc.StartPage(); ...; dc.EndPage();
//   dc.EndDoc();   // a direct printer has despooled the job when this returns
#include <QBuffer>
#include <QPageSize>
#include <QString>

#include <memory>

class QPainter;
class QPdfWriter;

namespace platform {

class PrinterDC {
public:
    explicit PrinterDC(QString printerName);
    ~PrinterDC();
    PrinterDC(const PrinterDC&) = delete;
    PrinterDC& operator=(const PrinterDC&) = delete;

    // False when the printer does not exist (LastError of the spooler says why).
    bool IsValid() const { return m_valid; }
    QPageSize PageSize() const { return m_pageSize; }
    void SetPageSize(QPageSize::PageSizeId id);
    // Dots per inch of the painter's coordinates.
    int Resolution() const { return kResolution; }
    // The printable page in the painter's coordinates.
    QRect PageRect() const;

    // 1 when the document was started, 0 on failure. The document name is the PDF's title.
    int StartDoc(const QString& docName);
    // The text the pages show, in reading order, so that the job's text layer gives it back
    // (PdfJobMender); set before EndDoc.
    void SetDocumentText(const QString& text) { m_documentText = text; }
    // The painter of a new page, valid until EndPage; null without a document.
    QPainter* StartPage();
    bool EndPage();
    // Sends the document; true when the printer took it.
    bool EndDoc();
    void AbortDoc();

    static constexpr int kResolution = 600;

private:
    QString m_printerName;
    QString m_docName;
    QString m_documentText;
    bool m_valid = false;
    bool m_inDoc = false;
    bool m_inPage = false;
    int m_pages = 0;
    QPageSize m_pageSize{QPageSize::A4};
    QBuffer m_buffer;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
};

}  // namespace platform
