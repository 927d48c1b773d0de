#pragma once
// CreateTahomaFont: the "Tahoma" font of the wizard pages and the About box.
#include <QFont>

// Makes a "Tahoma" font (sans-serif family, fontconfig substitutes it where it is missing) of
// weight nWeight (100..900, 400 normal and 700 bold, Qt's own scale; 0 means normal) and
// height nHeight in pixels (a negative height counts the same; 0 keeps the default size) into
// `font`. False, with `font` left untouched, when no such font can be made.
bool CreateTahomaFont(QFont& font, int nWeight, int nHeight);
