/*
 * A radio button with CButtonCheckTransparent's look: both constructors end in
 * ApplyTransparentLook, the text-less one by delegating.
 */
#include "shell/Cbuttontransparent.h"

#include "shell/CButtonCheckTransparent.h"

Cbuttontransparent::Cbuttontransparent(QWidget* parent) : Cbuttontransparent(QString(), parent)
{
}

Cbuttontransparent::Cbuttontransparent(const QString& text, QWidget* parent)
    : QRadioButton(text, parent)
{
    CButtonCheckTransparent::ApplyTransparentLook(this);
}

Cbuttontransparent::~Cbuttontransparent() = default;
