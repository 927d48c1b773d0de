#pragma once
// The main window and holder of the shared run state. (Bare frame: menus, toolbar, splitters
// and commands come with the main-window work.)
#include "shell/RunState.h"

#include <QMainWindow>

class Chtmlpreview;

class CMainFrame : public QMainWindow, public RunState {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The preview view when the lower pane shows it, else null.
    Chtmlpreview* GetPreviewView();
    // Answers the single-instance probe with the probe's own number.
    quint32 OnProbeMessage(quint32 message);

public slots:
    void OnOpenPstFile();

public:
    Chtmlpreview* m_pPreview = nullptr;
};
