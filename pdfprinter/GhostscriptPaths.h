#pragma once
// Finding Ghostscript through its registry keys and keeping its paths in the settings file.
#include <QString>

// 1: Ghostscript found and the settings file holds its paths; 0: no usable Ghostscript (no
// message); -1: the settings file could not be read or re-created (a message was shown).
int InitGsPaths();
// 1 when the settings file names an existing Ghostscript library and the port settings key can
// be reached; else 0.
int CheckConfig();

namespace pdfprinter {
// The Ghostscript include option made of a GS_LIB value ("A;B" gives -I"A";"B";).
QString GsLibIncludeOption(const QString& gsLib);
}  // namespace pdfprinter
