#pragma once
// Static text drawn straight onto the parent's background: no background of its own, so a
// picture or colour behind it shows through, and a changed text leaves no trace of the old one.
#include <QLabel>

class CStaticTransparent : public QLabel {
    Q_OBJECT
public:
    explicit CStaticTransparent(QWidget* parent = nullptr);
    explicit CStaticTransparent(const QString& text, QWidget* parent = nullptr);
    ~CStaticTransparent() override;
};
