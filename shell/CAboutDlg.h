#pragma once
// The About box: the product title in bold Tahoma, a version line, a legal notice and three
// links (web page, support mail, sales mail) standing on a background picture of our own.
// Modal; GUI thread only. Controls carry their numbers as objectName ("1040" ... "1046").
#include "platform/system/MessageBox.h"

#include <QDialog>
#include <QFont>
#include <QPixmap>

class CStaticTransparent;
class QLabel;
class QPushButton;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    // `showMessage`: shows the box's own message boxes (empty: the process-wide way).
    explicit CAboutDlg(QWidget* parent = nullptr, platform::MessageHandler showMessage = {});
    ~CAboutDlg() override;

    // The texts of the version and notice lines.
    static QString VersionText();
    static QString NoticeText();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnInitDialog();
    QLabel* MakeLink(const QString& id, const QString& target, const QString& text,
                     const QRect& dluRect);

    const platform::MessageHandler m_showMessage;
    QPoint m_ptSource;
    QPoint m_ptDest;
    QSize m_sizeBackground;
    QPushButton* m_btnOK = nullptr;
    CStaticTransparent* m_stTitle = nullptr;
    CStaticTransparent* m_stNotice = nullptr;
    QLabel* m_lnkWeb = nullptr;
    QLabel* m_lnkSupport = nullptr;
    QLabel* m_lnkSales = nullptr;
    CStaticTransparent* m_stVersion = nullptr;
    QFont m_fontTitle;
    QPixmap m_hBackground;
};
