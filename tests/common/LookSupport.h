#pragma once
// Puts the application into one of the main window's looks for a test, from the style and
// palette of a plain start, as the main window does before it makes its views.
#include "shell/AppLook.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace testing_support {

inline void StartWithLook(int id)
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    shell::ApplyAppLook(id);
}

}  // namespace testing_support
