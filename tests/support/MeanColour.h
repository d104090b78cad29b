#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdlib>

// The mean colour of an area of a picture, and how far two colours lie
// apart: what a patch shows, weighed against what it should.
namespace MeanColour {

inline QColor of(const QImage& image, const QRect& rect)
{
    double r = 0, g = 0, b = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    const double n = double(rect.width()) * rect.height();
    return QColor(qRound(r / n), qRound(g / n), qRound(b / n));
}

// The sum of the three channels' differences.
inline int distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

}  // namespace MeanColour
