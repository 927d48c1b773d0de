#pragma once
// Finding Ghostscript through its registry keys and keeping its paths in the settings file.
#include "platform/system/MessageBox.h"

#include <QString>

// 1: Ghostscript found and the settings file holds its paths; 0: no usable Ghostscript (no
// message); -1: the settings file could not be read or re-created (a message was shown through
// `showMessage`).
int InitGsPaths(const platform::MessageHandler& showMessage);
// 1 when the settings file names an existing Ghostscript library and the port settings key can
// be reached; else 0. A settings file that does not open is told through `showMessage`.
int CheckConfig(const platform::MessageHandler& showMessage);

namespace pdfprinter {
// The Ghostscript include option made of a GS_LIB value ("A;B" gives -I"A";"B";).
QString GsLibIncludeOption(const QString& gsLib);
}  // namespace pdfprinter
