#pragma once
// "Search PST File(s)": walks a folder tree on a worker thread and lists every file whose path
// matches ".pst"; the user picks one. Stop (after "Are you sure you want to stop searching?")
// ends the walk; while it winds down the dialog shows its own "Please Wait ..." dialog.
//
// Threads: the dialog lives on the GUI thread. The search thread reads the folder and the
// patterns (fixed before it starts), polls the stop and pause requests, and posts every folder
// and every hit to the GUI thread (platform/system/GuiThreadCall.h); it never touches a widget.
// Links to folders are followed (a "~/mail" that points at "/data/mail" is searched), and each
// real folder, known by its device and inode, is searched once, so a link loop ends (#23).
//
// The thread may end at any moment, also while the Stop question is open: it pauses only before
// an entry, and a slow folder with nothing left after it holds no such point (#17). Stop shows
// the wait only for a search that is still running once the user has answered, so nothing is
// left waiting for an end that has already come.
#include "platform/system/MessageBox.h"

#include <QDialog>
#include <QFileInfoList>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

class CdlgProgressCtrl;
class QThread;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class CDlgSearchpst : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 318;
    static constexpr int IDC_EDIT_FOLDER = 1000;
    static constexpr int IDC_SEARCH = 1002;
    static constexpr int IDC_BROWSE = 1003;
    static constexpr int IDC_LIST_FILES = 1004;
    static constexpr int IDC_OK = 1005;
    static constexpr int IDC_CANCEL = 1006;
    static constexpr int IDC_STATUS = 1007;
    static constexpr int IDC_STOP = 1008;
    // Folder paths longer than this are cut on the status line.
    static constexpr int kStatusPathChars = 70;

    // `showMessage`: shows the dialog's message boxes (empty: the process-wide way).
    explicit CDlgSearchpst(QWidget* parent = nullptr, platform::MessageHandler showMessage = {});
    ~CDlgSearchpst() override;

    // Whether `path` matches `pattern`, ignoring case: a pattern without "*" or "?" matches a
    // path that contains it and does not contain it followed by ".". The whole path counts.
    static bool MatchFileName(const QString& path, const QString& pattern);
    // The status line for a folder: the path, or its first 70 characters and " ...".
    static QString StatusLineText(const QString& path);
    // `folder` and `name` joined by exactly one "/".
    static QString JoinPath(const QString& folder, const QString& name);

    bool IsSearching() const;

    // The folder browser: returns the chosen folder, empty when cancelled. Tests replace it.
    std::function<QString(QWidget* parent)> m_pickFolder;
    // Lists a folder's entries, on the search thread; set only while no search runs. Tests
    // replace it to hold the thread in a folder that is slow to open.
    std::function<QFileInfoList(const QString& folder)> m_listFolder;

    QLineEdit* m_editFolder = nullptr;
    QTreeWidget* m_listFiles = nullptr;
    QPushButton* m_btnBrowse = nullptr;
    QPushButton* m_btnSearch = nullptr;
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
    // The running search; joined before the next search starts and when the dialog goes.
    std::unique_ptr<QThread> m_pSearchThread;
    QLabel* m_stStatus = nullptr;
    QString m_strSearchFolder;
    QPushButton* m_btnStop = nullptr;
    QString m_strSelectedPst;
    const QStringList m_Extensions{QStringLiteral(".pst")};
    // Written by the GUI thread (a confirmed Stop, the dialog's end); read by the search thread
    // between entries. Setting it also wakes whoever waits on it.
    std::atomic<int> m_bStop{0};
    CdlgProgressCtrl* m_dlgProgress = nullptr;

public slots:
    void OnBrowse();
    void OnSearch();
    void OnStop();
    void OnSelect();
    void OnCancelSearch();

signals:
    // Emitted once the search thread has ended and the dialog is idle again.
    void SearchEnded();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void OnInitDialog();

private:
    void SearchThreadProc();
    void SearchFolder(const QString& folder);
    // Search thread: false when `folder` is a folder searched already (through another path).
    bool EnterFolder(const QString& folder);
    void WaitWhilePaused();
    void SetPaused(bool paused);
    void EnableControls(bool enable);
    // GUI thread: what the search thread reports.
    void OnSearchRefused();
    void OnSearchStarted();
    void OnFolderEntered(const QString& status);
    void OnFileFound(const QString& path);
    void OnThreadFinished();
    // Search thread: hands `call` (a member above) to the GUI thread.
    void PostToDialog(std::function<void(CDlgSearchpst*)> call);
    void RequestStop();
    void StopAndJoin();

    const platform::MessageHandler m_showMessage;
    std::mutex m_pauseLock;
    std::condition_variable m_pauseChanged;
    bool m_bPaused = false;  // guarded by m_pauseLock
    // The search thread's alone: the device and inode of every folder entered by this search.
    std::set<std::pair<quint64, quint64>> m_visitedFolders;
    bool m_bSearching = false;  // GUI thread: from Search to the end of the thread
    bool m_bAsking = false;     // GUI thread: while the Stop question is open
};
