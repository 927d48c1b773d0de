#pragma once
// The second wizard page: encryption, the open password, the four permissions and the
// permission password. Created once with the main window; its values stay between runs. GUI
// thread only.
#include "platform/system/MessageBox.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>

class CButtonCheckTransparent;
class CStaticTransparent;
class CXPGroupBox;
class Cbuttontransparent;
class QLineEdit;
class QPushButton;

class Cviewsecuritysettings : public QWidget {
    Q_OBJECT
public:
    // `showMessage`: shows the page's message boxes (empty: the process-wide way).
    explicit Cviewsecuritysettings(QWidget* parent = nullptr,
                                   platform::MessageHandler showMessage = {});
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
    CStaticTransparent* m_stcEncryption = nullptr;
    Cbuttontransparent* m_radYes = nullptr;
    Cbuttontransparent* m_radNo = nullptr;
    QFont m_font;
    QLineEdit* m_editOpenPassword = nullptr;
    CStaticTransparent* m_stcOpenPassword = nullptr;
    CButtonCheckTransparent* m_chkPrint = nullptr;
    CButtonCheckTransparent* m_chkCopy = nullptr;
    CButtonCheckTransparent* m_chkModify = nullptr;
    CButtonCheckTransparent* m_chkAnnotate = nullptr;
    CStaticTransparent* m_stcPassword = nullptr;
    QLineEdit* m_editPermissionPassword = nullptr;
    CXPGroupBox* m_grpPermissions = nullptr;
    CXPGroupBox* m_grpSecurity = nullptr;
    QPushButton* m_btnBack = nullptr;
    QPushButton* m_btnNext = nullptr;
    QString m_strOpenPassword;
    QString m_strPermissionPassword;

private:
    void CreateControls();
    void ApplyLayout();
    bool AllPermissionsChecked() const;
    CButtonCheckTransparent* MakePermission(const QString& text, int id);

    const platform::MessageHandler m_showMessage;
};
