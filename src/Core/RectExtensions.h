#pragma once

#include <QPointF>
#include <QRectF>

#include <cmath>

// Conveniences on Qt rectangles; GlobalRect has the same two as members.
namespace RectExtensions {

inline QPointF center(const QRectF& rect)
{
    return rect.normalized().center();
}

// Same origin; width and height (taken as non-negative) times `factor`.
inline QRectF scaled(const QRectF& rect, double factor)
{
    return {rect.topLeft(), QSizeF(std::abs(rect.width()) * factor, std::abs(rect.height()) * factor)};
}

}  // namespace RectExtensions
