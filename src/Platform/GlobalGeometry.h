#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Geometry in global points: y grows upward and the origin is the lower-left
// corner of the primary screen, so rectangles, frames and pointer locations
// keep the same numbers across the whole program. Qt's y-down coordinates are
// converted only by `Desktop` and at each widget's event and paint edge; the
// separate types let the compiler catch a QPointF handed where a global point
// is meant.

// A display's identifier: the RandR output id of its output under X11.
using DisplayID = std::uint32_t;

struct GlobalPoint {
    double x = 0.0;
    double y = 0.0;

    bool operator==(const GlobalPoint&) const = default;
};

struct GlobalSize {
    double width = 0.0;
    double height = 0.0;

    bool operator==(const GlobalSize&) const = default;
};

struct GlobalRect {
    double x = 0.0;       // left edge
    double y = 0.0;       // bottom edge
    double width = 0.0;
    double height = 0.0;

    constexpr GlobalRect() = default;
    constexpr GlobalRect(double x, double y, double width, double height)
        : x(x), y(y), width(width), height(height) {}
    constexpr GlobalRect(GlobalPoint origin, GlobalSize size)
        : x(origin.x), y(origin.y), width(size.width), height(size.height) {}

    bool operator==(const GlobalRect&) const = default;

    // Edges of the rectangle with a negative width or height flipped into place,
    // as the platform reports them.
    double minX() const { return std::min(x, x + width); }
    double maxX() const { return std::max(x, x + width); }
    double minY() const { return std::min(y, y + height); }
    double maxY() const { return std::max(y, y + height); }
    double midX() const { return (minX() + maxX()) / 2.0; }
    double midY() const { return (minY() + maxY()) / 2.0; }

    GlobalPoint origin() const { return {x, y}; }
    GlobalSize size() const { return {width, height}; }
    GlobalPoint center() const { return {midX(), midY()}; }
    bool isEmpty() const { return width == 0.0 || height == 0.0; }

    // Half-open: the left and bottom edges belong to the rectangle, the right
    // and top edges do not, so a point on the edge between two side-by-side
    // screens belongs to exactly one of them.
    bool contains(GlobalPoint p) const
    {
        return !isEmpty() && p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }

    // Grown by `dx` on the left and right and `dy` at the bottom and top
    // (shrunk for negative amounts).
    GlobalRect insetBy(double dx, double dy) const
    {
        return {minX() + dx, minY() + dy, std::abs(width) - 2 * dx, std::abs(height) - 2 * dy};
    }
    GlobalRect grownBy(double amount) const { return insetBy(-amount, -amount); }

    bool intersects(const GlobalRect& other) const
    {
        return !isEmpty() && !other.isEmpty() && minX() < other.maxX() && other.minX() < maxX()
            && minY() < other.maxY() && other.minY() < maxY();
    }
    // The overlap, or an empty rectangle when there is none.
    GlobalRect intersected(const GlobalRect& other) const
    {
        if (!intersects(other))
            return {};
        const double left = std::max(minX(), other.minX());
        const double bottom = std::max(minY(), other.minY());
        return {left, bottom, std::min(maxX(), other.maxX()) - left, std::min(maxY(), other.maxY()) - bottom};
    }

    // Same origin; width and height (taken as non-negative) times `factor`.
    GlobalRect scaled(double factor) const
    {
        return {x, y, std::abs(width) * factor, std::abs(height) * factor};
    }
};
