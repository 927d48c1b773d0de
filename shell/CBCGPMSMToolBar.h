#pragma once
// The main toolbar: 48 x 48 buttons, no gripper and no borders; the look (CMyVisualManager)
// paints its background. GUI thread only.
#include <QToolBar>

class CBCGPMSMToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CBCGPMSMToolBar(const QString& title, QWidget* parent = nullptr);
    ~CBCGPMSMToolBar() override;
};
