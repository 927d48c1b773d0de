#pragma once
// (Bare view for now; filled in with the conversion wizard.)
#include <QWidget>

class Cviewsecuritysettings : public QWidget {
    Q_OBJECT
public:
    explicit Cviewsecuritysettings(QWidget* parent = nullptr) : QWidget(parent) {}
};
