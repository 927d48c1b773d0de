#include "shell/CdlgProgressCtrl.h"

#include "shell/RunState.h"

#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CdlgProgressCtrl::CdlgProgressCtrl(RunState* state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_pState(state)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Pagevane"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Please Wait ..."), this);
    layout->addWidget(text);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QString::number(IDC_PROGRESS));
    m_progress->setRange(0, 0);  // a marquee: busy without a known end
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);
    m_btnStop = new QPushButton(QStringLiteral("Stop"), this);
    m_btnStop->setObjectName(QString::number(IDC_STOP));
    m_btnStop->setAutoDefault(false);
    layout->addWidget(m_btnStop, 0, Qt::AlignRight);
    connect(m_btnStop, &QPushButton::clicked, this, &CdlgProgressCtrl::OnStop);
    resize(390, 115);
}

CdlgProgressCtrl::~CdlgProgressCtrl() = default;

void CdlgProgressCtrl::OnInitDialog()
{
    RunState* state = m_pState;
    bool offer = false;
    if (m_bStopOffered && state != nullptr && state->m_bStopShown.load() == 0) {
        state->m_bStopShown.store(1);
        offer = true;
    }
    m_btnStop->setVisible(offer);
    m_btnStop->setEnabled(true);
}

int CdlgProgressCtrl::DoModal()
{
    OnInitDialog();
    int result = QDialog::Accepted;
    if (!m_bWorkerDone) {
        m_bWaiting = true;
        if (m_clicksThatWait.isEmpty())
            result = exec();
        else
            WaitHoldingTheWindowBehind();
        m_bWaiting = false;
    }
    m_bWorkerDone = false;
    return result;
}

// Shown without Qt's modality, which would drop every click on the window behind; HeldInput
// holds that window's input instead and keeps the clicks on the waiting panes.
void CdlgProgressCtrl::WaitHoldingTheWindowBehind()
{
    QWidget* behind = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    m_held = std::make_unique<shell::HeldInput>(behind, m_clicksThatWait);
    setWindowModality(Qt::NonModal);
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    loop.exec(QEventLoop::DialogExec);
    setWindowModality(Qt::ApplicationModal);
    m_held->StopHolding();  // the clicks it kept stay for ReplayHeldClicks
}

void CdlgProgressCtrl::ReplayHeldClicks()
{
    if (m_held != nullptr)
        m_held->Replay();
    m_held.reset();
}

void CdlgProgressCtrl::OnStop()
{
    if (m_pState != nullptr)
        m_pState->m_bStopLoad.store(1);
    m_btnStop->setEnabled(false);
}

void CdlgProgressCtrl::OnWorkerDone()
{
    m_bWorkerDone = true;
    if (m_bWaiting)
        done(QDialog::Accepted);
}

void CdlgProgressCtrl::reject()
{
    // Esc and the window's close button do nothing: only the loader's end closes the dialog.
}
