#pragma once
// "Save Location", the results dialog shown at the end of every run: the output folder as a link
// that opens it, the success and failure counts, and the failed items. OnInitDialog reads the
// run's containers from the run state afresh each time the dialog is shown. GUI thread only.
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class RunState;
class QPushButton;
class QTableWidget;

// FailedItemsColumns: the failed-items list, one row per failed item of the run (the folder
// text and the item's subject), filled by OnInitDialog.
enum FailedItemsColumns : int { FailedFolderName = 0, FailedSubject = 1 };

class CDlgSaveLocation : public QDialog {
    Q_OBJECT
public:
    // `state`: the run state whose results the dialog shows; it outlives the dialog.
    explicit CDlgSaveLocation(RunState& state, QWidget* parent = nullptr);
    ~CDlgSaveLocation() override;

    // Fills the texts, the link and the failed-items list; called before every showing.
    void OnInitDialog();
    // Runs the dialog modally.
    int DoModal();
    // Shows the dialog window-modally without blocking; finished() reports its end.
    void OpenNonBlocking();

    // Opens a folder in the file manager; tests replace it.
    std::function<void(const QString& folder)> m_openFolder;

    // "Total success : 2 files" and the like: the word is "files" above 1, else "file".
    static QString CountText(const char* format, int count);

public slots:
    void OnOutputFolderLink();

protected:
    void resizeEvent(QResizeEvent* event) override;

public:
    QPushButton* m_lnkOutputFolder = nullptr;  // 1008
    QString m_strOutputFolder;
    QString m_strSuccessText;
    QString m_strFailText;
    QLabel* m_stFail = nullptr;            // 1040
    QLabel* m_stSuccess = nullptr;         // 1013
    QTableWidget* m_listFailed = nullptr;  // 214, FailedItemsColumns
    QPushButton* m_btnOK = nullptr;        // 1017

private:
    RunState& m_state;
};
