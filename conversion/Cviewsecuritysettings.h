#pragma once
// The second wizard page: encryption, the open password, the four permissions and the
// permission password. Created once with the main window; its values stay between runs. GUI
// thread only.
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class Cviewsecuritysettings : public QWidget {
    Q_OBJECT
public:
    explicit Cviewsecuritysettings(QWidget* parent = nullptr);
    ~Cviewsecuritysettings() override;

    // The passwords as Next read them last (each is read only when it is needed).
    QString GetOpenPassword() const;
    QString GetPermissionPassword() const;

    // Check states the run reads.
    bool IsEncryptionOn() const;
    bool IsPrintAllowed() const;
    bool IsCopyAllowed() const;
    bool IsModifyAllowed() const;
    bool IsAnnotateAllowed() const;

    // Asks whether an open password is wanted; returns 1 (Yes: stay) or 2 (No: go on). Shows
    // CDlgPassword by default; tests replace it.
    std::function<int(QWidget* owner)> m_askOpenPassword;

public slots:
    void OnBack();
    void OnNext();
    void OnYes();
    void OnNo();
    void OnPermissionChanged();

signals:
    // Back: the main window shows the first page again (keeping the item list collapsed).
    void ShowPageSettingsRequested();
    // Next accepted the settings: the main window shows the conversion view and starts the run.
    void ShowConversionViewRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

public:
    QLabel* m_stcEncryption = nullptr;
    QRadioButton* m_radYes = nullptr;
    QRadioButton* m_radNo = nullptr;
    QLineEdit* m_editOpenPassword = nullptr;
    QLabel* m_stcOpenPassword = nullptr;
    QCheckBox* m_chkPrint = nullptr;
    QCheckBox* m_chkCopy = nullptr;
    QCheckBox* m_chkModify = nullptr;
    QCheckBox* m_chkAnnotate = nullptr;
    QLabel* m_stcPassword = nullptr;
    QLineEdit* m_editPermissionPassword = nullptr;
    QGroupBox* m_grpPermissions = nullptr;
    QGroupBox* m_grpSecurity = nullptr;
    QPushButton* m_btnBack = nullptr;
    QPushButton* m_btnNext = nullptr;
    QString m_strOpenPassword;
    QString m_strPermissionPassword;

private:
    void CreateControls();
    void ApplyLayout();
    bool AllPermissionsChecked() const;
    QCheckBox* MakePermission(const QString& text, int id);
};
