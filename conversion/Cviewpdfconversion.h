#pragma once
// The conversion view, the progress page of a run: the folder list or the item list of the run
// with each row's status, and the Back, Stop and "Please Wait..." buttons. StartConversion fills
// the rows on a fill thread, RunConversion checks the keys and the destination and starts the
// run (ConversionWorker) on its worker thread; the run's signals update the rows here, and at
// its end the results dialog is shown. Widgets and slots: GUI thread only. m_bStop is written
// here and read by the run, the printer engine and the mail-store handler on the worker thread.
#include "conversion/CDlgSaveLocation.h"
#include "conversion/ConversionServices.h"
#include "mailstore/ListColumns.h"
#include "platform/system/MessageBox.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class CBCGPListCtrlEx;
class ConversionWorker;
class Cviewpagesettings;
class Cviewsecuritysettings;
class QMenu;
class QPushButton;
class QThread;

class Cviewpdfconversion : public QWidget {
    Q_OBJECT
public:
    // `state`: the main window's run state, which outlives the view. `pageSettings`,
    // `securitySettings`: the two wizard pages whose values a run takes (their destination,
    // paper and security settings); a page gone by then gives the run its default values.
    Cviewpdfconversion(RunState& state, Cviewpagesettings& pageSettings,
                       Cviewsecuritysettings& securitySettings, QWidget* parent = nullptr,
                       platform::MessageHandler showMessage = {});
    ~Cviewpdfconversion() override;

    // Where the run's rows come from and where its jobs go. Must be set before StartConversion.
    void SetServices(std::shared_ptr<conversion::ConversionServices> services);

    // Marks the application busy and fills the rows of the scope on a fill thread; the run
    // starts (RunConversion) when the fill has finished.
    void StartConversion();
    int RunConversion();
    // The attachment folder of the item being saved (the running run's), for the mail store.
    QString GetAttachmentFolder() const;
    // True while a fill or a run is going on.
    bool IsBusy() const;

    // Opens a finished PDF in the desktop's viewer; tests replace it.
    std::function<void(const QString& path)> m_openFile;

public slots:
    void OnBack();
    void OnStop();
    void OnOpen();
    void OnListDoubleClick();
    void OnListContextMenu(const QPoint& pos);

signals:
    // Back: the main window enables the folder tree, gives the item list its height back and
    // shows the preview. The view has already set the phase to browsing.
    void BackToBrowsingRequested();
    // The run has started, with its folder tree disabled (phase converting).
    void RunStarted();
    // A row's status cell now shows `status` (the run's progress, as the user sees it).
    void RowStatusShown(int row, const QString& status);
    // The run has ended and its results dialog is open.
    void ResultsShown();
    // The run's results dialog was closed; the application is idle again.
    void RunFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnFillFinished();
    void RestoreAfterRefusal();
    void ShowOnly(QPushButton* button);
    conversion::RunOptions CollectOptions() const;
    void OnRowStatus(int row, const QString& status);
    void OnRowDestination(int row, const QString& path);
    void OnRunEnded(bool stopped);
    void OnResultsClosed();
    void StopRunningWorker();
    void ReleaseWorker();
    void WaitForWorker();
    void StopFill();
    CBCGPListCtrlEx* ScopeList() const;

public:
    QPushButton* m_btnBack = nullptr;
    QMenu* m_menuPopup = nullptr;
    QPushButton* m_btnStop = nullptr;
    QPushButton* m_btnWait = nullptr;
    CBCGPListCtrlEx* m_listMails = nullptr;
    CBCGPListCtrlEx* m_listFolders = nullptr;
    // Written by the GUI thread (0 at the start of a run, 1 on Stop); read by the run.
    std::atomic<int> m_bStop{0};
    QStringList m_Items;
    QString m_strDestination;
    CDlgSaveLocation* m_dlgResult = nullptr;
    QString m_strOutputFolder;
    QString m_strLastPdf;

private:
    RunState& m_state;
    // Shows the view's and its run's message boxes (empty: the process-wide way).
    const platform::MessageHandler m_showMessage;
    std::shared_ptr<conversion::ConversionServices> m_services;
    // The wizard pages, handed in at construction; their parent owns them.
    QPointer<Cviewpagesettings> m_pPageSettings;
    QPointer<Cviewsecuritysettings> m_pSecuritySettings;
    // The run and its thread; owned here, released at the next start and on destruction, never
    // while the thread runs.
    std::unique_ptr<QThread> m_pWorker;
    std::unique_ptr<ConversionWorker> m_pRun;
    // The row-fill thread of the current start, while it runs; joined on destruction.
    QThread* m_pFill = nullptr;
    bool m_bFilling = false;
    int m_nScope = 0;
};
