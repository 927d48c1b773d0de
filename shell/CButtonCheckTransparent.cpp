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
    button->setPalette(pal);
    button->setBackgroundRole(QPalette::Window);
    button->setAutoFillBackground(true);
}
