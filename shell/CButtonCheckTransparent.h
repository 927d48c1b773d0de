#pragma once
// A check box whose text has no background of its own on a white control background (the
// permission check boxes of the security page).
#include <QCheckBox>

class CButtonCheckTransparent : public QCheckBox {
    Q_OBJECT
public:
    explicit CButtonCheckTransparent(QWidget* parent = nullptr);
    explicit CButtonCheckTransparent(const QString& text, QWidget* parent = nullptr);
    ~CButtonCheckTransparent() override;

    // Gives a check box or radio button this look: white control background, text drawn
    // without a background patch in the colour of text on a white field. Shared with
    // Cbuttontransparent.
    static void ApplyTransparentLook(QWidget* button);
};
