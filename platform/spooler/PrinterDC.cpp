/*
 * Paints a print job into an in-memory PDF through Qt and hands it to the spooler. StartDoc opens
 * the buffer and writer, and StartPage returns one painter shared by every page. EndDoc mends the
 * PDF and submits it as a job. Calls must go StartDoc, then StartPage/EndPage pairs, then EndDoc
 * or AbortDoc. The destructor aborts any unfinished document.
 */
#include "platform/spooler/PrinterDC.h"

#include "platform/spooler/PdfJobMender.h"
#include "platform/spooler/Spooler.h"

#include <QPainter>
#include <QPdfWriter>

namespace platform {

PrinterDC::PrinterDC(QString printerName) : m_printerName(std::move(printerName))
{
    PrinterHandle handle = 0;
    // The printer handle is held only long enough to read the settings. An unknown printer leaves
    // the context invalid, so StartDoc returns 0.
    if (!Spooler::OpenPrinter(m_printerName, &handle, PRINTER_ACCESS_USE))
        return;
    PrinterInfo2 info;
    m_valid = Spooler::GetPrinter(handle, &info);
    Spooler::ClosePrinter(handle);
    // Only Letter paper is taken from the printer's settings; any other size keeps the page size
    // the context already had.
    if (m_valid && info.devMode.dmPaperSize == DMPAPER_LETTER)
        m_pageSize = QPageSize(QPageSize::Letter);
}

PrinterDC::~PrinterDC()
{
    AbortDoc();
}

void PrinterDC::SetPageSize(QPageSize::PageSizeId id)
{
    m_pageSize = QPageSize(id);
}

QRect PrinterDC::PageRect() const
{
    return m_pageSize.rectPixels(kResolution);
}

int PrinterDC::StartDoc(const QString& docName)
{
    if (!m_valid || m_inDoc)
        return 0;
    m_docName = docName;
    m_buffer.close();
    m_buffer.setData(QByteArray());
    if (!m_buffer.open(QIODevice::WriteOnly))
        return 0;
    m_writer = std::make_unique<QPdfWriter>(&m_buffer);
    m_writer->setTitle(PdfJobMender::SafeTitle(docName));
    m_writer->setResolution(kResolution);
    m_writer->setPageSize(m_pageSize);
    m_writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    m_inDoc = true;
    m_pages = 0;
    return 1;
}

QPainter* PrinterDC::StartPage()
{
    if (!m_inDoc || m_inPage)
        return nullptr;
    // The painter begins on the writer only at the first page, which also creates that page; later
    // pages ask the writer for a new one instead.
    if (m_pages == 0) {
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_writer.get()))
            return nullptr;
    } else {
        m_writer->newPage();
    }
    ++m_pages;
    m_inPage = true;
    return m_painter.get();
}

bool PrinterDC::EndPage()
{
    if (!m_inPage)
        return false;
    m_inPage = false;
    return true;
}

bool PrinterDC::EndDoc()
{
    if (!m_inDoc)
        return false;
    if (m_pages == 0)
        StartPage();  // a document has at least one, empty, page
    // An empty document has already begun its painter in StartPage, so the painter always exists
    // here.
    m_painter->end();
    m_painter.reset();
    m_writer.reset();
    m_inDoc = false;
    m_inPage = false;
    // The painter is ended and the writer released first, so the buffer holds the finished PDF
    // before it is mended.
    const QByteArray pdf = PdfJobMender::Mend(m_buffer.data(), m_docName, m_documentText);
    m_buffer.close();
    return Spooler::SubmitJob(m_printerName, m_docName, pdf);
}

void PrinterDC::AbortDoc()
{
    if (m_painter != nullptr && m_painter->isActive())
        m_painter->end();
    m_painter.reset();
    m_writer.reset();
    m_buffer.close();
    m_inDoc = false;
    m_inPage = false;
}

}  // namespace platform
