/*
 * Lays out the results dialog at fixed pixel positions converted from dialog units. Each time
 * before the dialog is shown, it fills the counts, the folder link and the failed-items list from
 * the run state. The link opens the output folder through a replaceable callback. The failed-items
 * list is placed only when the dialog is resized.
 */
#include "conversion/CDlgSaveLocation.h"

#include "conversion/ConversionTexts.h"
#include "shell/RunState.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableWidget>
#include <QUrl>

#include <algorithm>

using namespace conversion;

namespace {

// The dialog was laid out in dialog units of an 8-point font: 4 units across and 8 down are
// about one average character, here 6 by 13 pixels.
QRect Dlu(int x, int y, int w, int h)
{
    // Integer division truncates, so Dlu(0, 0, 271, 210) is 406 by 341 pixels (271*6/4 = 406.5,
    // 210*13/8 = 341.25).
    auto cx = [](int v) { return v * 6 / 4; };
    auto cy = [](int v) { return v * 13 / 8; };
    return QRect(cx(x), cy(y), cx(w), cy(h));
}

// Pixel cap on the link's width, applied in OnInitDialog; the full path stays readable in the
// link's tooltip.
constexpr int kLinkMaxWidth = 300;

// The label's layout size fits its text in an 8-point font; in a wider font the text would be cut
// and the link would sit on it. The label grows to its text and the link starts after it.
void KeepLabelBeforeLink(QLabel* label, QWidget* link)
{
    // The label only grows, never shrinks. The link is moved only if it would start less than 4
    // pixels after the label's right edge.
    const int needed = label->sizeHint().width();
    if (needed > label->width())
        label->resize(needed, label->height());
    const int gap = 4;
    if (link->x() < label->geometry().right() + gap)
        link->move(label->geometry().right() + gap, link->y());
}

}  // namespace

CDlgSaveLocation::CDlgSaveLocation(RunState& state, QWidget* parent)
    : QDialog(parent),
      m_state(state)
{
    setWindowTitle(QStringLiteral("Save Location"));
    // The fixed size is 406 by 341 pixels; resizeEvent sizes the failed list from it.
    setFixedSize(Dlu(0, 0, 271, 210).size());
    m_openFolder = [](const QString& folder) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };

    // The "Static" text is only a placeholder until OnInitDialog sets the counts.
    m_stSuccess = new QLabel(QStringLiteral("Static"), this);
    m_stSuccess->setObjectName(IdName(IDC_SUCCESS_TEXT));
    m_stSuccess->setGeometry(Dlu(16, 13, 189, 10));
    m_stFail = new QLabel(QStringLiteral("Static"), this);
    m_stFail->setObjectName(IdName(IDC_FAIL_TEXT));
    m_stFail->setGeometry(Dlu(16, 27, 178, 9));
    auto* frame = new QLabel(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setGeometry(Dlu(7, 42, 257, 31));
    auto* location = new QLabel(QStringLiteral("File Location :"), this);
    location->setGeometry(Dlu(15, 47, 46, 12));
    m_lnkOutputFolder = new QPushButton(this);
    m_lnkOutputFolder->setObjectName(IdName(IDC_OUTPUT_LINK));
    m_lnkOutputFolder->setFlat(true);
    m_lnkOutputFolder->setCursor(Qt::PointingHandCursor);
    m_lnkOutputFolder->setStyleSheet(
        QStringLiteral("QPushButton { color: blue; text-decoration: underline; text-align: left; "
                       "border: none; }"));
    m_lnkOutputFolder->setGeometry(Dlu(63, 46, 194, 23));
    // Must run after both geometries are set, since it compares the label's right edge with the
    // link's x.
    KeepLabelBeforeLink(location, m_lnkOutputFolder);
    auto* failed = new QLabel(QStringLiteral("Failed File"), this);
    failed->setGeometry(Dlu(16, 78, 184, 11));
    m_btnOK = new QPushButton(QStringLiteral("OK"), this);
    m_btnOK->setObjectName(IdName(IDC_OK_BUTTON));
    m_btnOK->setDefault(true);
    m_btnOK->setGeometry(Dlu(101, 188, 60, 15));

    // The list is given no geometry here; resizeEvent places it from the dialog's size.
    m_listFailed = new QTableWidget(0, 2, this);
    m_listFailed->setObjectName(IdName(IDC_FAILED_LIST));
    m_listFailed->setHorizontalHeaderLabels(
        {QStringLiteral("Folder Name"), QStringLiteral("Subject")});
    m_listFailed->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_listFailed->setColumnWidth(FailedFolderName, 200);
    m_listFailed->setColumnWidth(FailedSubject, 200);
    m_listFailed->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listFailed->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listFailed->verticalHeader()->hide();

    connect(m_lnkOutputFolder, &QPushButton::clicked, this, &CDlgSaveLocation::OnOutputFolderLink);
    connect(m_btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

CDlgSaveLocation::~CDlgSaveLocation() = default;

QString CDlgSaveLocation::CountText(const char* format, int count)
{
    // Only counts above 1 take "files"; 0 and 1 both read "file".
    const QString word = count > 1 ? QStringLiteral("files") : QStringLiteral("file");
    QString text = QString::fromLatin1(format);
    // With the format "Total success : %d %s" and a count of 2, this gives "Total success : 2
    // files".
    text.replace(QLatin1String("%d"), QString::number(count));
    text.replace(QLatin1String("%s"), word);
    return text;
}

void CDlgSaveLocation::OnInitDialog()
{
    // The counts are the sizes of the run's result lists, not of the failed-items map.
    const int successes = static_cast<int>(m_state.m_Converted.Get().size());
    const int failures = static_cast<int>(m_state.m_Failed.Get().size());

    m_strSuccessText = CountText("Total success : %d %s", successes);
    m_strFailText = CountText("Total Fail : %d %s", failures);
    m_stSuccess->setText(m_strSuccessText);
    m_stFail->setText(m_strFailText);

    m_lnkOutputFolder->setText(m_strOutputFolder);
    m_lnkOutputFolder->setToolTip(m_strOutputFolder);
    const QRect at = m_lnkOutputFolder->geometry();
    // The 8 pixels are padding around the text. For example, a text 350 pixels wide gives 358, so
    // the link is capped at 300.
    const int textWidth =
        QFontMetrics(m_lnkOutputFolder->font()).horizontalAdvance(m_strOutputFolder) + 8;
    m_lnkOutputFolder->setGeometry(at.left(), at.top(), std::min(textWidth, kLinkMaxWidth),
                                   at.height());

    // Each entry goes in at the top, so the list shows the last entry first.
    m_listFailed->setRowCount(0);
    // Iterates a local copy of the map.
    const TextMultiMap failedItems = m_state.m_FailedItems.Get();
    for (const auto& [folder, subject] : failedItems) {
        m_listFailed->insertRow(0);
        m_listFailed->setItem(0, FailedFolderName, new QTableWidgetItem(folder));
        m_listFailed->setItem(0, FailedSubject, new QTableWidgetItem(subject));
    }
}

int CDlgSaveLocation::DoModal()
{
    // Fills the dialog first so that exec shows the current run's results.
    OnInitDialog();
    return exec();
}

void CDlgSaveLocation::OpenNonBlocking()
{
    OnInitDialog();
    open();
}

void CDlgSaveLocation::OnOutputFolderLink()
{
    // The callback may be empty, for example after a test clears it; then the click does nothing.
    if (m_openFolder)
        m_openFolder(m_strOutputFolder);
}

void CDlgSaveLocation::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const QSize size = event->size();
    // With the fixed 406 by 341 size, the list is 381 by 145 at (11, 148) and ends at y 293, above
    // the OK button at y 305.
    m_listFailed->setGeometry(11, 148, size.width() - 25, size.height() - 196);
}
