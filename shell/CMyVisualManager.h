#pragma once
// The program's own look (look 215): the blue "Office 2007" look, and in the docked main
// toolbar the background strip and the logo pictures of our own. Installed application-wide by
// shell::ApplyAppLook; GUI thread only.
#include "shell/Office2007Style.h"

#include <QPixmap>

class CMyVisualManager : public shell::Office2007Style {
    Q_OBJECT
public:
    CMyVisualManager();
    ~CMyVisualManager() override;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    // Fills the background of a bar. The docked main toolbar (a CBCGPMSMToolBar that is not
    // floating) gets the strip stretched over its width and the logo at its right end; every
    // other bar the plain look. An empty clip rectangle means the client rectangle.
    void OnFillBarBackground(QPainter* painter, const QWidget* bar, const QRect& clientRect,
                             QRect clipRect, bool nonClient) const;

    // Where the logo goes in a bar's client rectangle.
    static QPoint LogoPosition(const QRect& clientRect, QSize logoSize);

private:
    QPixmap m_strip;  // background strip, 88 x 62
    QPixmap m_logo;   // logo, 95 x 59
};
