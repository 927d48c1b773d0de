#pragma once
// A radio button whose text has no background of its own on a white control background (the
// Yes and No buttons of the security page). Looks like CButtonCheckTransparent.
#include <QRadioButton>

class Cbuttontransparent : public QRadioButton {
    Q_OBJECT
public:
    explicit Cbuttontransparent(QWidget* parent = nullptr);
    explicit Cbuttontransparent(const QString& text, QWidget* parent = nullptr);
    ~Cbuttontransparent() override;
};
