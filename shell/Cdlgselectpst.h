#pragma once
// "Select source PST file": the path of the PST file that Open loads, typed in, chosen with the
// file-open dialog (Browse) or found by the search dialog (Search). OK accepts a path that is
// given and exists. GUI thread only.
#include "platform/system/MessageBox.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

class Cdlgselectpst : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 316;
    static constexpr int IDC_EDIT_PATH = 1000;
    static constexpr int IDC_BROWSE = 1001;
    static constexpr int IDC_SEARCH = 1002;
    static constexpr int IDOK_BUTTON = 1;
    static constexpr int IDCANCEL_BUTTON = 2;

    // `showMessage`: shows the dialog's message boxes and its search dialog's (empty: the
    // process-wide way).
    explicit Cdlgselectpst(QWidget* parent = nullptr, platform::MessageHandler showMessage = {});
    ~Cdlgselectpst() override;

    QString GetPstPath() const { return m_strPstPath; }
    // Shows the dialog modeless with the given parent.
    bool Create(QWidget* pParent);

    // The file-open dialog: returns the chosen path, empty when cancelled. Tests replace it.
    std::function<QString(QWidget* parent)> m_pickFile;
    // The search dialog: returns the chosen path, or nothing when cancelled. Tests replace it.
    std::function<std::optional<QString>(QWidget* parent)> m_searchPst;

    QString m_strPstPath;
    QLineEdit* m_editPath = nullptr;
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QPushButton* m_btnBrowse = nullptr;
    QPushButton* m_btnSearch = nullptr;

public slots:
    void OnBrowse();
    void OnSearch();
    void OnOK();

protected:
    void OnInitDialog();

private:
    const platform::MessageHandler m_showMessage;
};
