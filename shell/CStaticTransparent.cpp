/*
 * A QLabel that does not fill its background, so the parent's painting shows behind the text.
 */
#include "shell/CStaticTransparent.h"

CStaticTransparent::CStaticTransparent(QWidget* parent) : CStaticTransparent(QString(), parent)
{
}

CStaticTransparent::CStaticTransparent(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setAutoFillBackground(false);
}

CStaticTransparent::~CStaticTransparent() = default;
