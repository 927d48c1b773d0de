/*
 * Prints a mail body file through the virtual printer, or renders rich text into an in-memory PDF.
 * PrintRtfToVirtualPrinter takes the printer from its device settings and keeps it in a
 * program-wide selection guarded by a mutex. It then opens a printer DC at the chosen paper, loads
 * the file as RTF or as decoded plain text, puts the item header in front, and paints the pages
 * with PaintRichEditPages. RenderRichEditPages drives the same page painter into a QPdfWriter at
 * kDeviceDpi.
 */
#include "conversion/RichEditPrint.h"

#include "conversion/CRichEditCtrlCustom.h"
#include "mailstore/CZorlaOutlookHandler.h"
#include "pdfprinter/PrintJob.h"
#include "platform/mailformat/DocumentPainter.h"
#include "platform/spooler/PrinterDC.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QStringDecoder>
#include <QTextDocument>
#include <QtEndian>

#include <functional>
#include <mutex>
#include <optional>

namespace {

constexpr int kDeviceDpi = 600;
const QString kDocumentName = QStringLiteral("(Untitled)");
const QByteArray kUtf8Mark("\xEF\xBB\xBF");

// DEVMODE: dmPaperSize at byte 78.
constexpr qsizetype kDevModePaperOffset = 78;
constexpr qint16 kPaperLetter = 1;

// The printer chosen by the last GetPrinterDevSettings that succeeded, for the whole program.
struct PrinterSelection {
    QString deviceName;
    qint16 paper = 0;
};
std::mutex g_selectionLock;
std::optional<PrinterSelection> g_selection;

// charOffset counts 16-bit units, so offset 4 starts at byte 8. Reading stops at the first 0 unit,
// or when fewer than two bytes remain.
QString Utf16At(const QByteArray& block, qsizetype charOffset)
{
    QString text;
    for (qsizetype at = charOffset * 2; at + 1 < block.size(); at += 2) {
        const auto c = qFromLittleEndian<quint16>(block.constData() + at);
        if (c == 0)
            break;
        text += QChar(c);
    }
    return text;
}

// Takes the virtual printer's device settings as the selection; without them the earlier
// selection stays. None when there never was one. A printer that does not open is told through
// `showMessage`.
std::optional<PrinterSelection> SelectPrinter(const platform::MessageHandler& showMessage)
{
    QByteArray devNames;
    QByteArray devMode;
    std::lock_guard lock(g_selectionLock);
    if (GetPrinterDevSettings(&devNames, &devMode, showMessage) && devNames.size() >= 8) {
        PrinterSelection selection;
        // The 16-bit field at byte 2 of the names block is the device name's offset, counted in
        // characters.
        selection.deviceName = Utf16At(devNames,
                                       qFromLittleEndian<quint16>(devNames.constData() + 2));
        if (devMode.size() >= kDevModePaperOffset + 2)
            selection.paper = qFromLittleEndian<qint16>(devMode.constData() + kDevModePaperOffset);
        g_selection = selection;
    }
    // Returned under the lock, so a failed read gives the earlier selection.
    return g_selection;
}

QPageSize::PageSizeId PaperOf(const PrinterSelection& selection, const pdfprinter::PrintJob& job)
{
    // The job's paper name wins; only a name other than Letter or A4 falls back to the printer's
    // paper.
    if (job.g_strPaperSize == QLatin1String("Letter"))
        return QPageSize::Letter;
    if (job.g_strPaperSize == QLatin1String("A4"))
        return QPageSize::A4;
    return selection.paper == kPaperLetter ? QPageSize::Letter : QPageSize::A4;
}

QString DecodeText(const QByteArray& bytes)
{
    // After the UTF-8 mark, the rest decodes as UTF-8; without it, each byte becomes one Latin-1
    // character.
    if (bytes.startsWith(kUtf8Mark))
        return QString::fromUtf8(bytes.mid(kUtf8Mark.size()));
    return QString::fromLatin1(bytes);
}

// Every line, the last one included, followed by one line feed; CR LF is one line end.
QString JoinLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    // A trailing line feed leaves an empty last piece, which is dropped, so "a\r\nb" and
    // "a\r\nb\n" both give "a\nb\n".
    if (lines.last().isEmpty())
        lines.removeLast();
    QString joined;
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        joined += line + QLatin1Char('\n');
    }
    return joined;
}

}  // namespace

int LoadFileIntoControl(CRichEditCtrlCustom& ctrl, const QString& strFile, int bRtf)
{
    QFile file(strFile);
    // Gives 0 when the file does not open. RTF gives StreamInRtf's result, and text gives its
    // character count after joining.
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    if (bRtf == 1)
        return ctrl.StreamInRtf(&file);
    const QString text = JoinLines(DecodeText(file.readAll()));
    ctrl.SetWindowText(text);
    return static_cast<int>(text.size());
}

namespace conversion {

int PaintRichEditPages(CRichEditCtrlCustom& ctrl, const QRect& printable, int dpi,
                       const std::function<QPainter*()>& startPage,
                       const std::function<void()>& endPage)
{
    const QRect render = mailformat::DocumentPainter::WholeInchRenderRect(
        printable.width(), printable.height(), dpi, dpi);
    // An empty render rect starts no page and gives 0.
    if (render.isEmpty())
        return 0;
    QPainter* painter = startPage();
    if (painter == nullptr)
        return 0;
    // The layout never runs past its last page, so every page advances.
    const int pages = mailformat::DocumentPainter::PaintPages(ctrl.Document(), *painter,
                                                              QRectF(render), [&] {
                                                                  endPage();
                                                                  return startPage() != nullptr;
                                                              });
    endPage();
    return pages;
}

QByteArray RenderRichEditPages(CRichEditCtrlCustom& ctrl, QPageSize::PageSizeId paper, int* pages)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    int painted = 0;
    {
        // The writer lives in this block, so all writing is over before `pdf` is read.
        QPdfWriter writer(&buffer);
        writer.setResolution(kDeviceDpi);
        writer.setTitle(kDocumentName);
        writer.setPageLayout(QPageLayout(QPageSize(paper), QPageLayout::Portrait, QMarginsF()));
        QPainter painter;
        bool started = false;
        painted = PaintRichEditPages(
            ctrl, QPageSize(paper).rectPixels(kDeviceDpi), kDeviceDpi,
            [&]() -> QPainter* {
                // The first call begins the painter, which opens page one; later calls add pages
                // with newPage. endPage does nothing here, since each new page closes the one
                // before.
                if (started)
                    return writer.newPage() ? &painter : nullptr;
                started = painter.begin(&writer);
                return started ? &painter : nullptr;
            },
            [] {});
        if (started)
            painter.end();
    }
    if (pages != nullptr)
        *pages = painted;
    // When no page was painted, an empty array is returned instead of a PDF without pages.
    return painted > 0 ? pdf : QByteArray();
}

}  // namespace conversion

void PrintRtfToVirtualPrinter(CRichEditCtrlCustom& richEdit, CZorlaOutlookHandler* handler,
                              const QString& strFile, int bRtf, const pdfprinter::PrintJob& job)
{
    const std::optional<PrinterSelection> printer = SelectPrinter(job.showMessage);
    // Nothing prints until some device settings have been read successfully.
    if (!printer)
        return;
    platform::PrinterDC dc(printer->deviceName);
    if (!dc.IsValid())
        return;
    dc.SetPageSize(PaperOf(*printer, job));
    const QString header = handler != nullptr ? handler->BuildItemHeaderText() : QString();
    // A file that cannot be opened prints nothing, so content of an earlier print never does.
    if (!QFile(strFile).open(QIODevice::ReadOnly))
        return;
    LoadFileIntoControl(richEdit, strFile, bRtf);
    // The header goes in at position 0, ahead of the body.
    richEdit.SetSel(0, 0);
    richEdit.ReplaceSel(header);
    // A StartDoc of 0 ends here, before any page is started.
    if (dc.StartDoc(kDocumentName) == 0)
        return;
    const int pages = conversion::PaintRichEditPages(
        richEdit, dc.PageRect(), dc.Resolution(), [&dc] { return dc.StartPage(); },
        [&dc] { dc.EndPage(); });
    dc.SetDocumentText(richEdit.Document().toPlainText());
    // A document with no painted pages is aborted instead of ended.
    if (pages > 0)
        dc.EndDoc();
    else
        dc.AbortDoc();
}
