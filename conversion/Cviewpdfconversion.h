#pragma once
// (Bare view for now; filled in with the conversion wizard.)
#include <QWidget>

class Cviewpdfconversion : public QWidget {
    Q_OBJECT
public:
    explicit Cviewpdfconversion(QWidget* parent = nullptr) : QWidget(parent) {}
};
