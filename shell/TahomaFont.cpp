#include "shell/TahomaFont.h"

#include <QFontMetrics>
#include <QStringList>

namespace {
constexpr int kMaxWeight = 1000;
constexpr int kNormalWeight = 400;

// The largest pixel (em) size whose character cell is at most `cell` pixels high.
int PixelSizeForCell(QFont font, int cell)
{
    int size = cell;
    for (; size > 1; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).height() <= cell)
            break;
    }
    return size;
}

}  // namespace

bool CreateTahomaFont(QFont& font, int nWeight, int nHeight)
{
    if (nWeight < 0 || nWeight > kMaxWeight)
        return false;
    QFont made(QStringLiteral("Tahoma"));
    // DejaVu Sans Condensed has about Tahoma's proportions; plain DejaVu Sans, which fontconfig
    // would pick, runs a sixth wider and cuts labels laid out for Tahoma (#17).
    made.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed")});
    made.setStyleHint(QFont::SansSerif);
    made.setItalic(false);
    made.setUnderline(false);
    made.setStrikeOut(false);
    made.setWeight(static_cast<QFont::Weight>(nWeight == 0 ? kNormalWeight : nWeight));
    if (nHeight < 0)
        made.setPixelSize(-nHeight);
    else if (nHeight > 0)
        made.setPixelSize(PixelSizeForCell(made, nHeight));
    font = made;
    return true;
}
