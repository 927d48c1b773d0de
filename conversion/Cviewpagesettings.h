#pragma once
// The first wizard page: the destination folder and the page size. Created once with the main
// window; its values stay in its controls between runs. GUI thread only.
#include "platform/system/MessageBox.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>

class CStaticTransparent;
class RunState;
class CXPGroupBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class Cviewpagesettings : public QWidget {
    Q_OBJECT
public:
    // `state`: the main window's run state (Back sets its phase); it outlives the page.
    // `showMessage`: shows the page's message boxes (empty: the process-wide way).
    explicit Cviewpagesettings(RunState& state, QWidget* parent = nullptr,
                               platform::MessageHandler showMessage = {});
    ~Cviewpagesettings() override;

    // The destination as Next accepted it (trimmed); empty before the first accepted Next.
    QString GetDestinationPath() const;
    // The page-size box's selection: 0 "A4", 1 "Letter".
    int GetPageSizeIndex() const;

    // The folder chooser used by Browse; returns the chosen path or an empty text. Tests
    // replace it.
    std::function<QString(QWidget* owner)> m_chooseFolder;

public slots:
    void OnBack();
    void OnBrowse();
    void OnNext();

signals:
    // Next accepted the destination: the main window shows the security page.
    void ShowSecuritySettingsRequested();
    // Back: the main window enables the folder tree, gives the item list its height back and
    // shows the preview. The page itself has set the phase to browsing.
    void BackToBrowsingRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

public:
    CXPGroupBox* m_grpDestination = nullptr;
    CXPGroupBox* m_grpPageSettings = nullptr;
    CStaticTransparent* m_stcDestination = nullptr;
    QLineEdit* m_editPath = nullptr;
    QPushButton* m_btnBrowse = nullptr;
    CStaticTransparent* m_stcPageSize = nullptr;
    QComboBox* m_cmbPageSize = nullptr;
    QPushButton* m_btnBack = nullptr;
    QPushButton* m_btnNext = nullptr;
    QFont m_font;
    QString m_strPath;

private:
    void CreateControls();
    void ApplyLayout();

    RunState& m_state;
    const platform::MessageHandler m_showMessage;
};
