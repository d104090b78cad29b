#include "support/Ink.h"

#include <cstdlib>

namespace Ink {

namespace {

bool differs(QRgb a, QRgb b, int threshold)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > threshold;
}

}  // namespace

QRect between(const QImage& before, const QImage& after, int threshold)
{
    const QImage a = before.convertToFormat(QImage::Format_ARGB32);
    const QImage b = after.convertToFormat(QImage::Format_ARGB32);
    const int width = std::min(a.width(), b.width());
    const int height = std::min(a.height(), b.height());
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (!differs(p[x], q[x], threshold))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QList<QRect> rowBands(const QImage& before, const QImage& after, const QRect& area, int gap, int threshold)
{
    const QImage a = before.convertToFormat(QImage::Format_ARGB32);
    const QImage b = after.convertToFormat(QImage::Format_ARGB32);
    const QRect inside = area.intersected(a.rect()).intersected(b.rect());
    QList<QRect> bands;
    int start = -1;
    int lastInk = -1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        bool ink = false;
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = inside.left(); x <= inside.right() && !ink; ++x)
            ink = differs(p[x], q[x], threshold);
        if (!ink)
            continue;
        if (start >= 0 && y - lastInk > gap) {
            bands << QRect(inside.left(), start, inside.width(), lastInk - start + 1);
            start = -1;
        }
        if (start < 0)
            start = y;
        lastInk = y;
    }
    if (start >= 0)
        bands << QRect(inside.left(), start, inside.width(), lastInk - start + 1);
    return bands;
}

}  // namespace Ink
