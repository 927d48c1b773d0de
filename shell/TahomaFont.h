#pragma once
// CreateTahomaFont: the "Tahoma" font of the wizard pages and the About box.
#include <QFont>

// Makes a "Tahoma" font of weight nWeight (100..900, 400 normal and 700 bold; 0 means normal)
// and height nHeight into `font`. A positive height is the whole character cell (ascent plus
// descent, the line the text takes), a negative one the character height without the internal
// leading (the em); 0 keeps the default size. Where Tahoma is missing, its condensed relative of
// the DejaVu family comes first, then any sans-serif face. False, with `font` left untouched,
// when no such font can be made.
bool CreateTahomaFont(QFont& font, int nWeight, int nHeight);
