#include "shell/CDlgSearchpst.h"

#include "shell/CdlgProgressCtrl.h"
#include "platform/system/GuiThreadCall.h"

#include "platform/system/MessageBox.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QThread>
#include <QTreeWidget>

#include <sys/stat.h>

namespace {

const QString kSearchHint = QStringLiteral(
    "Please select the path for searching, using the Browse button and click the Search button.");
// clang-format off
const QString kUseBrowse = QStringLiteral("Use Browse button to specify the path for searching PST file and then click on Search button..");
// clang-format on

QPushButton* MakeButton(QWidget* parent, const QString& text, int id, QStyle::StandardPixmap icon)
{
    auto* button = new QPushButton(parent->style()->standardIcon(icon), text, parent);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    return button;
}

bool HasWildcard(const QString& pattern)
{
    return pattern.contains(QLatin1Char('*')) || pattern.contains(QLatin1Char('?'));
}

}  // namespace

CDlgSearchpst::CDlgSearchpst(QWidget* parent, platform::MessageHandler showMessage)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_showMessage(std::move(showMessage))
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Search PST File(s)"));
    m_pickFolder = [](QWidget* owner) {
        return QFileDialog::getExistingDirectory(owner, QString(), QString(),
                                                 QFileDialog::ShowDirsOnly);
    };
    // In the order the file system lists the entries; a folder that cannot be read lists none.
    m_listFolder = [](const QString& folder) {
        return QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    };
    m_dlgProgress = new CdlgProgressCtrl(nullptr, this);
    // Its own Stop would ask a folder load to stop, not the search: the search is already
    // stopping when this wait is shown.
    m_dlgProgress->SetStopOffered(false);
    OnInitDialog();
}

CDlgSearchpst::~CDlgSearchpst()
{
    StopAndJoin();
}

void CDlgSearchpst::OnInitDialog()
{
    auto* layout = new QGridLayout(this);
    m_stStatus = new QLabel(kSearchHint, this);
    m_stStatus->setObjectName(QString::number(IDC_STATUS));
    // The status line never sizes the dialog (#23: it grew with the text, up to 799 pixels, and
    // never shrank back). It is as wide as the hint and two lines high: a longer text wraps at
    // its blanks, and a long path is cut at the dialog's edge.
    m_stStatus->setWordWrap(true);
    const QFontMetrics metrics = m_stStatus->fontMetrics();
    m_stStatus->setMinimumWidth(metrics.horizontalAdvance(kSearchHint)
                                + metrics.averageCharWidth());
    m_stStatus->setFixedHeight(2 * metrics.lineSpacing());
    m_stStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(m_stStatus, 0, 0, 1, 4);
    m_editFolder = new QLineEdit(this);
    m_editFolder->setObjectName(QString::number(IDC_EDIT_FOLDER));
    layout->addWidget(m_editFolder, 1, 0);
    m_btnBrowse = MakeButton(this, QStringLiteral("Browse"), IDC_BROWSE, QStyle::SP_DirOpenIcon);
    m_btnSearch = MakeButton(this, QStringLiteral("Search"), IDC_SEARCH,
                             QStyle::SP_FileDialogContentsView);
    m_btnStop = MakeButton(this, QStringLiteral("Stop"), IDC_STOP, QStyle::SP_BrowserStop);
    layout->addWidget(m_btnBrowse, 1, 1);
    layout->addWidget(m_btnSearch, 1, 2);
    layout->addWidget(m_btnStop, 1, 3);
    m_btnStop->hide();
    m_listFiles = new QTreeWidget(this);
    m_listFiles->setObjectName(QString::number(IDC_LIST_FILES));
    m_listFiles->setHeaderLabels({QStringLiteral("Files")});
    m_listFiles->setColumnWidth(0, 500);
    m_listFiles->setRootIsDecorated(false);
    m_listFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listFiles->setMinimumSize(470, 160);
    layout->addWidget(m_listFiles, 2, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    m_btnOK = MakeButton(this, QStringLiteral("OK"), IDC_OK, QStyle::SP_DialogOkButton);
    m_btnOK->setDefault(true);
    m_btnCancel = MakeButton(this, QStringLiteral("Cancel"), IDC_CANCEL,
                             QStyle::SP_DialogCancelButton);
    buttons->addStretch();
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);
    buttons->addStretch();
    layout->addLayout(buttons, 3, 0, 1, 4);

    connect(m_btnBrowse, &QPushButton::clicked, this, &CDlgSearchpst::OnBrowse);
    connect(m_btnSearch, &QPushButton::clicked, this, &CDlgSearchpst::OnSearch);
    connect(m_btnStop, &QPushButton::clicked, this, &CDlgSearchpst::OnStop);
    connect(m_btnOK, &QPushButton::clicked, this, &CDlgSearchpst::OnSelect);
    connect(m_btnCancel, &QPushButton::clicked, this, &CDlgSearchpst::OnCancelSearch);
}

bool CDlgSearchpst::MatchFileName(const QString& path, const QString& pattern)
{
    if (path.isEmpty() || pattern.isEmpty())
        return false;
    const QString upperPath = path.toUpper();
    const QString upperPattern = pattern.toUpper();
    if (HasWildcard(upperPattern)) {
        const QRegularExpression wildcard(QRegularExpression::wildcardToRegularExpression(
            upperPattern, QRegularExpression::UnanchoredWildcardConversion));
        return wildcard.match(upperPath).hasMatch();
    }
    return upperPath.contains(upperPattern) && !upperPath.contains(upperPattern + QLatin1Char('.'));
}

QString CDlgSearchpst::StatusLineText(const QString& path)
{
    if (path.size() <= kStatusPathChars)
        return path;
    return path.left(kStatusPathChars) + QStringLiteral(" ...");
}

QString CDlgSearchpst::JoinPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool CDlgSearchpst::IsSearching() const
{
    return m_bSearching;
}

void CDlgSearchpst::OnBrowse()
{
    const QString folder = m_pickFolder(this);
    if (folder.isEmpty())
        return;
    m_editFolder->setText(folder);
    m_strSearchFolder = folder;
}

void CDlgSearchpst::OnSearch()
{
    if (IsSearching())
        return;
    StopAndJoin();  // the thread of the last search, ended already
    m_bStop.store(0);
    m_strSearchFolder = m_editFolder->text().trimmed();
    if (!m_strSearchFolder.isEmpty() && !QFileInfo(m_strSearchFolder).isDir()) {
        platform::ShowMessage(m_showMessage,
                              QStringLiteral("The path is not valid. Please enter valid path."),
                              platform::MB_ICONINFORMATION);
        return;
    }
    m_listFiles->clear();
    m_bSearching = true;
    QThread* thread = platform::MakeThread([this] { SearchThreadProc(); });
    m_pSearchThread.reset(thread);
    // Queued after everything the thread posted.
    connect(thread, &QThread::finished, this, [this, thread] {
        if (m_pSearchThread.get() == thread)
            OnThreadFinished();
    });
    thread->start();
}

void CDlgSearchpst::PostToDialog(std::function<void(CDlgSearchpst*)> call)
{
    // Dropped when the dialog is gone first: it waits for the thread before it goes, but what
    // the thread posted may still wait.
    platform::PostToThreadOf(this, [this, call = std::move(call)] { call(this); });
}

void CDlgSearchpst::SearchThreadProc()
{
    const QString folder = m_strSearchFolder.trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        PostToDialog([](CDlgSearchpst* dialog) { dialog->OnSearchRefused(); });
        return;
    }
    PostToDialog([](CDlgSearchpst* dialog) { dialog->OnSearchStarted(); });
    m_visitedFolders.clear();
    EnterFolder(folder);
    SearchFolder(folder);
}

bool CDlgSearchpst::EnterFolder(const QString& folder)
{
    struct stat info {};
    // A folder that cannot be looked at cannot be listed either: its listing finds nothing.
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return true;
    return m_visitedFolders
        .emplace(static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino))
        .second;
}

void CDlgSearchpst::SearchFolder(const QString& folder)
{
    const QFileInfoList entries = m_listFolder(folder);
    for (const QFileInfo& entry : entries) {
        WaitWhilePaused();
        if (m_bStop.load() != 0)
            break;
        const QString path = JoinPath(folder, entry.fileName());
        if (entry.isDir()) {
            if (!EnterFolder(path))
                continue;
            PostToDialog([status = StatusLineText(path)](CDlgSearchpst* dialog) {
                dialog->OnFolderEntered(status);
            });
            SearchFolder(path);
            if (m_bStop.load() != 0)
                break;
            continue;
        }
        for (const QString& pattern : m_Extensions) {
            if (m_bStop.load() != 0)
                break;
            if (MatchFileName(path, pattern)) {
                PostToDialog([path](CDlgSearchpst* dialog) { dialog->OnFileFound(path); });
                QThread::msleep(1);
                break;
            }
        }
    }
}

void CDlgSearchpst::WaitWhilePaused()
{
    std::unique_lock lock(m_pauseLock);
    m_pauseChanged.wait(lock, [this] { return !m_bPaused; });
}

void CDlgSearchpst::SetPaused(bool paused)
{
    {
        std::lock_guard lock(m_pauseLock);
        m_bPaused = paused;
    }
    m_pauseChanged.notify_all();
}

void CDlgSearchpst::EnableControls(bool enable)
{
    for (QWidget* control : std::initializer_list<QWidget*>{m_btnSearch, m_btnOK, m_btnCancel,
                                                            m_editFolder, m_btnBrowse})
        control->setEnabled(enable);
}

void CDlgSearchpst::OnSearchRefused()
{
    platform::ShowMessage(m_showMessage, kUseBrowse, platform::MB_ICONINFORMATION);
}

void CDlgSearchpst::OnSearchStarted()
{
    EnableControls(false);
    m_btnStop->show();
    m_btnSearch->hide();
}

void CDlgSearchpst::OnFolderEntered(const QString& status)
{
    m_stStatus->setText(QString());
    m_stStatus->setText(status);
}

void CDlgSearchpst::OnFileFound(const QString& path)
{
    new QTreeWidgetItem(m_listFiles, {path});
}

void CDlgSearchpst::OnThreadFinished()
{
    if (!m_pSearchThread)
        return;
    platform::JoinThread(m_pSearchThread.get());  // finished already: this is its end
    m_pSearchThread.reset();
    m_bSearching = false;
    m_stStatus->setText(kUseBrowse);
    EnableControls(true);
    if (m_bStop.load() != 0)
        m_dlgProgress->OnWorkerDone();  // a confirmed Stop is showing the wait, or about to
    m_btnStop->hide();
    m_btnSearch->show();
    m_btnSearch->setFocus();
    m_bStop.store(0);
    emit SearchEnded();
}

void CDlgSearchpst::OnStop()
{
    // A second press while the question is open, or once the stop is under way, adds nothing.
    if (m_bAsking || m_bStop.load() != 0 || !IsSearching())
        return;
    // The thread halts at its next entry, outside any lock, while the question is open.
    SetPaused(true);
    m_bAsking = true;
    const int answer = platform::ShowMessage(
        m_showMessage, QStringLiteral("Are you sure you want to stop searching?"),
        platform::MB_YESNO | platform::MB_ICONQUESTION);
    m_bAsking = false;
    // The question runs the event loop: the thread may have ended and been joined meanwhile, and
    // then no end is left to close a wait (#17).
    if (answer != platform::IDYES || !IsSearching()) {
        SetPaused(false);
        return;
    }
    RequestStop();
    // Closed by OnThreadFinished, at the thread's end.
    m_dlgProgress->DoModal();
}

void CDlgSearchpst::OnSelect()
{
    const QList<QTreeWidgetItem*> selected = m_listFiles->selectedItems();
    if (selected.isEmpty()) {
        platform::ShowMessage(
            m_showMessage,
            QStringLiteral("Select a PST file from the list to add and then click OK."),
            platform::MB_ICONINFORMATION);
        return;
    }
    // The row last clicked when it is selected, else the first selected row.
    QTreeWidgetItem* row = m_listFiles->currentItem();
    if (row == nullptr || !row->isSelected())
        row = selected.constFirst();
    m_strSelectedPst = row->text(0);
    accept();
}

void CDlgSearchpst::OnCancelSearch()
{
    done(QDialog::Rejected);
}

void CDlgSearchpst::reject()
{
    // Esc does nothing; Cancel ends the dialog.
}

void CDlgSearchpst::closeEvent(QCloseEvent* event)
{
    // The dialog has no close box; a window manager's close is refused as well.
    event->ignore();
}

void CDlgSearchpst::RequestStop()
{
    m_bStop.store(1);
    m_bStop.notify_all();
    SetPaused(false);
}

void CDlgSearchpst::StopAndJoin()
{
    if (!m_pSearchThread)
        return;
    RequestStop();
    // The thread only posts to the GUI thread without waiting, and checks the stop request
    // before every entry, so it ends without the GUI thread's help; a folder that is slow to open
    // holds it (and this wait) until its listing returns. Whatever it posts reaches the dialog
    // only while the dialog lives.
    platform::JoinThread(m_pSearchThread.get());
    m_pSearchThread.reset();
    m_bSearching = false;
}
