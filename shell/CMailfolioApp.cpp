#include "shell/CMailfolioApp.h"

#include "pdfprinter/CFileException.h"
#include "pdfprinter/CIniFile.h"
#include "pdfprinter/EngineNames.h"
#include "pdfprinter/PrintJob.h"
#include "platform/system/MessageBox.h"
#include "platform/system/PrivateTempFolder.h"
#include "platform/system/SingleInstance.h"
#include "platform/system/SystemPaths.h"
#include "shell/CMainFrame.h"
#include "shell/Chtmlpreview.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

const QString kMutexName = QStringLiteral("VXQRM");
const QString kProbeName = QStringLiteral("COMMDLG_FIND");
const QString kAnotherInstance = QStringLiteral("Another instance of program is running.");
const QString kNeedAdminRights = QStringLiteral(
    "Need Admin rights for first conversion. Restart with admin rights.");
const QString kAppTitle = QStringLiteral("Pagevane");
const QString kMsgNoLock = QStringLiteral(
    "The lock file \"%1\" cannot be made in the folder \"%2\": %3.\n\n"
    "Without it Pagevane cannot keep a second copy from working in the same folder, so it does "
    "not start.");
const QString kBlankPage = QStringLiteral("blank.html");
// The probe waits this long for the running copy's answer.
constexpr int kProbeTimeoutMs = 200;

unsigned int RegisterProbeMessage()
{
    return platform::SingleInstance(kMutexName, kProbeName).ProbeMessage();
}

}  // namespace

CMailfolioApp theApp;
const unsigned int g_uProbeMessage = RegisterProbeMessage();

bool Is64BitOS()
{
    return platform::NativeIs64Bit();
}

CMailfolioApp::CMailfolioApp() = default;

CMailfolioApp::~CMailfolioApp()
{
    ExitInstance();
}

void CMailfolioApp::SetUserPrompts(shell::MainFrameOptions prompts)
{
    m_prompts = std::move(prompts);
}

void CMailfolioApp::SetRightPaneViews(std::function<std::unique_ptr<shell::RightPaneViews>()> make)
{
    m_makeViews = std::move(make);
}

bool CMailfolioApp::InitInstance()
{
    if (!m_makeViews) {
        qCritical("the main window's views were not handed in");
        return false;
    }
    if (!ClaimSingleInstance())
        return false;
    // An existing folder is fine; when it cannot be made, creating the settings file fails next.
    platform::CreateWorkingFolder();
    if (!PrepareSettingsFile())
        return false;
    // A run that was killed left its job files, the passwords in clear among them (#14).
    pdfprinter::RemoveJobFiles();

    // The settings key is named after the title alone (no company name).
    QCoreApplication::setApplicationName(kAppTitle);
    m_strRegistryKey = QStringLiteral("Software\\") + kAppTitle;

    g_bIs64BitOS = Is64BitOS();
    m_pMainWnd = std::make_unique<CMainFrame>(m_makeViews(), nullptr, m_prompts);
    m_pMainWnd->showMaximized();

    QString page = platform::ProgramFolder();
    if (!page.endsWith(QLatin1Char('/')))
        page += QLatin1Char('/');
    page += kBlankPage;
    if (Chtmlpreview* preview = m_pMainWnd->GetPreviewView())
        preview->Navigate2(page);

    RunOpenCommand(*m_pMainWnd);
    return true;
}

int CMailfolioApp::ExitInstance()
{
    m_pMainWnd.reset();
    // Only the copy that owns the system root clears its temporary files.
    if (m_pInstance)
        platform::RemovePrivateTempFolder();
    m_pInstance.reset();
    return 0;
}

void CMailfolioApp::RunOpenCommand(CMainFrame& frame)
{
    frame.OnOpenPstFile();
}

bool CMailfolioApp::ClaimSingleInstance()
{
    m_pInstance = std::make_unique<platform::SingleInstance>(kMutexName, kProbeName);
    const platform::SingleInstance::Claim claim = m_pInstance->Acquire();
    if (claim == platform::SingleInstance::Claim::AlreadyRunning) {
        // The running copy comes forward by itself when it answers the probe.
        m_pInstance->ProbeRunningInstance(kProbeTimeoutMs);
        m_pInstance.reset();
        platform::ShowMessage(m_prompts.showMessage, kAnotherInstance, platform::MB_OK);
        return false;
    }
    if (claim == platform::SingleInstance::Claim::Unavailable) {
        // #23: on a full disk the lock was never made, nothing said so, and a second copy ran
        // on the same root. Without the lock no copy can tell another is running: none starts.
        const QString reason = m_pInstance->LockFailure();
        m_pInstance.reset();
        platform::ShowMessage(
            m_prompts.showMessage,
            kMsgNoLock.arg(kMutexName + QStringLiteral(".lock"), platform::SystemRoot(), reason),
            platform::MB_ICONHAND);
        return false;
    }
    // This copy owns the system root now: what a killed run left in the private temporary
    // folder goes, before anything of this run is made there.
    platform::RemovePrivateTempFolder();
    platform::PrivateTempFolder();
    // Answer probes from now on, so a copy started while this one is still starting finds it.
    m_pInstance->Listen([this] { return AnswerProbe(); });
    return true;
}

// Runs on the GUI thread for each probe of a second copy.
quint32 CMailfolioApp::AnswerProbe()
{
    if (!m_pMainWnd)
        return 0;
    const quint32 answer = m_pMainWnd->OnProbeMessage(g_uProbeMessage);
    if (answer == g_uProbeMessage) {
        if (m_pMainWnd->isMinimized())
            m_pMainWnd->setWindowState(m_pMainWnd->windowState() & ~Qt::WindowMinimized);
        m_pMainWnd->raise();
        m_pMainWnd->activateWindow();
    }
    return answer;
}

bool CMailfolioApp::PrepareSettingsFile()
{
    const QString path = GetConfigFilePath();
    // Only a file counts: a folder of that name can never be opened as the settings file, so
    // it goes the way of a file that cannot be created.
    if (QFileInfo(path).isFile())
        return true;
    try {
        CIniFile ini(m_prompts.showMessage);
        ini.Create(path);
        ini.RemoveAll();
        ini.Close();
    } catch (const CFileException&) {
        platform::ShowMessage(m_prompts.showMessage, kNeedAdminRights, platform::MB_ICONHAND);
        return false;
    }
    return true;
}
