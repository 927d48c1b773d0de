#include "shell/TahomaFont.h"

#include <cstdlib>

namespace {
constexpr int kMaxWeight = 1000;
constexpr int kNormalWeight = 400;
}  // namespace

bool CreateTahomaFont(QFont& font, int nWeight, int nHeight)
{
    if (nWeight < 0 || nWeight > kMaxWeight)
        return false;
    QFont made(QStringLiteral("Tahoma"));
    made.setStyleHint(QFont::SansSerif);
    made.setItalic(false);
    made.setUnderline(false);
    made.setStrikeOut(false);
    made.setWeight(static_cast<QFont::Weight>(nWeight == 0 ? kNormalWeight : nWeight));
    if (nHeight != 0)
        made.setPixelSize(std::abs(nHeight));
    font = made;
    return true;
}
