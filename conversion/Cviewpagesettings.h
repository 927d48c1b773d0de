#pragma once
// (Bare view for now; filled in with the conversion wizard.)
#include <QWidget>

class Cviewpagesettings : public QWidget {
    Q_OBJECT
public:
    explicit Cviewpagesettings(QWidget* parent = nullptr) : QWidget(parent) {}
};
