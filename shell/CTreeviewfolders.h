#pragma once
// (Bare view for now; filled in with the mail browser.)
#include <QWidget>

class CTreeviewfolders : public QWidget {
    Q_OBJECT
public:
    explicit CTreeviewfolders(QWidget* parent = nullptr) : QWidget(parent) {}
};
