#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

// How well one colour stands out from another, as the accessibility
// guidelines measure it: 1 for the same colour, 21 for black on white.
namespace ColorContrast {

inline double luminance(QColor color)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

inline double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace ColorContrast
