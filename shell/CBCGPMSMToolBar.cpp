#include "shell/CBCGPMSMToolBar.h"

namespace {
constexpr int kButtonImageSize = 48;
}

CBCGPMSMToolBar::CBCGPMSMToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent)
{
    // No gripper: the bar stays docked at the top.
    setMovable(false);
    setFloatable(false);
    setContentsMargins(0, 0, 0, 0);
    setIconSize(QSize(kButtonImageSize, kButtonImageSize));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

CBCGPMSMToolBar::~CBCGPMSMToolBar() = default;
