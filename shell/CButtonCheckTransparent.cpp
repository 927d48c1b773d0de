#include "shell/CButtonCheckTransparent.h"

#include <QPalette>

CButtonCheckTransparent::CButtonCheckTransparent(QWidget* parent)
    : CButtonCheckTransparent(QString(), parent)
{
}

CButtonCheckTransparent::CButtonCheckTransparent(const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
{
    ApplyTransparentLook(this);
}

CButtonCheckTransparent::~CButtonCheckTransparent() = default;

void CButtonCheckTransparent::ApplyTransparentLook(QWidget* button)
{
    QPalette pal = button->palette();
    pal.setColor(QPalette::Window, Qt::white);
    // The text stands on white, so it takes the colour of text on a white field, not the
    // window text of the look, which the dark look makes light (#17).
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor ink = pal.color(group, QPalette::Text);
        pal.setColor(group, QPalette::WindowText, ink);
        pal.setColor(group, QPalette::ButtonText, ink);
    }
    button->setPalette(pal);
    button->setBackgroundRole(QPalette::Window);
    button->setAutoFillBackground(true);
}
