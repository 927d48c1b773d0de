#pragma once
// The profile chooser "Choose Profile...": an editable, sorted list of the profile names with
// OK and Cancel. OK takes whatever the edit field holds (a chosen or typed name, possibly
// empty). GUI thread only.
#include <QDialog>
#include <QIcon>
#include <QStringList>

class QComboBox;
class QPushButton;

class CDlgProfileName : public QDialog {
    Q_OBJECT
public:
    explicit CDlgProfileName(QWidget* parent = nullptr);

    QString GetProfileName() const { return m_strProfileName; }

    QComboBox* m_cboProfiles = nullptr;  // control 1010
    QString m_strProfileName;
    QPushButton* m_btnOK = nullptr;      // control 1 (IDOK)
    QPushButton* m_btnCancel = nullptr;  // control 2 (IDCANCEL)
    // The names to offer, owned by the caller; set before the dialog is shown.
    const QStringList* m_pProfileNames = nullptr;
    QIcon m_hIconOk;
    QIcon m_hIconCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void OnBnClickedOk();
    bool m_initialised = false;
};
