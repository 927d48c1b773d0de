#pragma once
// The prompt shown by the convert commands when Ghostscript is not installed: a text, the
// download page as a link that opens in the browser, and OK. GUI thread only.
#include <QDialog>

class QLabel;

class GSLinkDlg : public QDialog {
    Q_OBJECT
public:
    explicit GSLinkDlg(QWidget* parent = nullptr);

    QLabel* m_lnkDownload = nullptr;  // control 1018
};
