#pragma once
// "Set Password": asks whether an open password is wanted when encryption is on and none was
// typed. Yes (accepted) keeps the user on the page; No or closing goes on. GUI thread only.
#include <QDialog>

class CDlgPassword : public QDialog {
    Q_OBJECT
public:
    // The answers as the security page sees them: the ids of the two buttons.
    enum Answer : int { IDYES_STAY = 1, IDNO_GO_ON = 2 };

    explicit CDlgPassword(QWidget* parent = nullptr);
};
