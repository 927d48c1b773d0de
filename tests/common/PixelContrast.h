#pragma once
// Contrast of colours and pictures as the eye takes it (relative luminance of sRGB, ratios
// from 1 to 21), for tests that check that something drawn stands out from its background.
#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace testing_support {

inline double Luminance(QColor c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

inline double Contrast(QColor a, QColor b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast that any pixel of `area` has against `background`.
inline double StrongestContrast(const QImage& area, QColor background)
{
    double best = 1.0;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            best = std::max(best, Contrast(QColor(area.pixel(x, y)), background));
    return best;
}

}  // namespace testing_support
