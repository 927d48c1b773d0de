#pragma once
// (Bare view for now; filled in with the mail browser.)
#include <QWidget>

class CListviewmails : public QWidget {
    Q_OBJECT
public:
    explicit CListviewmails(QWidget* parent = nullptr) : QWidget(parent) {}
};
