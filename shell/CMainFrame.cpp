#include "shell/CMainFrame.h"

#include "shell/Chtmlpreview.h"

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Pagevane"));
    m_pPreview = new Chtmlpreview(this);
    setCentralWidget(m_pPreview);
}

CMainFrame::~CMainFrame() = default;

Chtmlpreview* CMainFrame::GetPreviewView()
{
    return m_pPreview;
}

quint32 CMainFrame::OnProbeMessage(quint32 message)
{
    return message;
}

void CMainFrame::OnOpenPstFile()
{
}
