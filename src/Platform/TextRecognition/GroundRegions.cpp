#include "Platform/TextRecognition/GroundRegions.h"

#include "Platform/TextRecognition/ReadingParameters.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace ReadingParameters;

namespace GroundRegions {

namespace {

// The picture is weighed in square tiles of this many pixels: a tile of a
// region's ground holds mostly that ground whatever letters stand on it.
constexpr int tile = 8;
// Two tiles of one ground differ by at most this: a flat panel's ground is
// one shade, give or take its anti-aliasing.
constexpr int sameGround = 4;

// The commonest shade of a tile and whether most of its pixels are near it.
struct Tile {
    int shade = -1;  // -1: no even ground (ink, grain, a gradient's step)
};

std::vector<Tile> tilesOf(const QImage& gray, int columns, int rows)
{
    std::vector<Tile> tiles(std::size_t(columns) * std::size_t(rows));
    std::array<int, 256> histogram{};
    for (int ty = 0; ty < rows; ++ty)
        for (int tx = 0; tx < columns; ++tx) {
            histogram.fill(0);
            const int x0 = tx * tile, y0 = ty * tile;
            const int x1 = std::min(gray.width(), x0 + tile), y1 = std::min(gray.height(), y0 + tile);
            for (int y = y0; y < y1; ++y) {
                const uchar* line = gray.constScanLine(y);
                for (int x = x0; x < x1; ++x)
                    ++histogram[line[x]];
            }
            const int commonest = int(std::max_element(histogram.cbegin(), histogram.cend()) - histogram.cbegin());
            int near = 0;
            for (int s = std::max(0, commonest - sameGround); s <= std::min(255, commonest + sameGround); ++s)
                near += histogram[std::size_t(s)];
            if (2 * near >= (x1 - x0) * (y1 - y0))
                tiles[std::size_t(ty) * std::size_t(columns) + std::size_t(tx)].shade = commonest;
        }
    return tiles;
}

bool near(int a, int b, int within)
{
    return std::abs(a - b) <= within;
}

// Whether a column (`vertical`) or a row of `gray` at `at`, over [from, to],
// is mostly of `shade`.
bool ofGround(const QImage& gray, bool vertical, int at, int from, int to, int shade)
{
    int count = 0, total = 0;
    for (int i = from; i <= to; ++i, ++total) {
        const int value = vertical ? gray.constScanLine(i)[at] : gray.constScanLine(at)[i];
        count += near(value, shade, sameGround) ? 1 : 0;
    }
    return total > 0 && 10 * count >= 7 * total;
}

// `box` (from tiles) moved in to the pixel where the region's ground begins
// on each side: the first column or row, coming from outside, mostly of its
// shade.
QRect refined(const QImage& gray, const QRect& box, int shade)
{
    const QRect inner = box.adjusted(tile, tile, -tile, -tile);
    const int top = inner.height() > 0 ? inner.top() : box.top(), bottom = inner.height() > 0 ? inner.bottom() : box.bottom();
    const int left = inner.width() > 0 ? inner.left() : box.left(), right = inner.width() > 0 ? inner.right() : box.right();
    // The first column (`vertical`) or row from `from` to `to`, both
    // included, mostly of the region's shade; `otherwise` where none is.
    const auto firstOfGround = [&](bool vertical, int from, int to, int otherwise) {
        const int step = from <= to ? 1 : -1;
        const int across = vertical ? gray.width() : gray.height();
        for (int at = from; at != to + step; at += step)
            if (at >= 0 && at < across
                && ofGround(gray, vertical, at, vertical ? top : left, vertical ? bottom : right, shade))
                return at;
        return otherwise;
    };
    QRect out = box;
    out.setLeft(firstOfGround(true, box.left() - tile, box.left() + tile, box.left()));
    out.setRight(firstOfGround(true, box.right() + tile, box.right() - tile, box.right()));
    out.setTop(firstOfGround(false, box.top() - tile, box.top() + tile, box.top()));
    out.setBottom(firstOfGround(false, box.bottom() + tile, box.bottom() - tile, box.bottom()));
    return out;
}

// Whether `box` of `gray`, a region of `shade`, ends in sharp edges: on
// each side within the picture, the pixels just outside differ from its
// ground as a panel's edge does (a flat patch of a gradient or a blurred
// photo fades into what is around it), and its own outermost rows and
// columns hold no ink (a line of text running out of it is no part of a
// region of its own). A rounded corner's few pixels are left out of both.
bool sharplyEdged(const QImage& gray, const QRect& box, int shade)
{
    const int corner = std::min(box.width() / 2, box.height() / 2);
    const auto differs = [&](int x, int y) { return !near(gray.constScanLine(y)[x], shade, minimumInkContrast); };
    const auto side = [&](bool vertical, int at, int from, int to, bool outside) {
        int count = 0, total = 0;
        for (int i = from; i <= to; ++i, ++total)
            count += (vertical ? differs(at, i) : differs(i, at)) ? 1 : 0;
        return total == 0 || (outside ? 10 * count >= 6 * total : 50 * count <= total);
    };
    const int top = box.top() + corner, bottom = box.bottom() - corner;
    const int left = box.left() + corner, right = box.right() - corner;
    // The edge may lie a few pixels out, where a rounded side ends.
    const auto edged = [&](bool vertical, int from, int step, int limit, int first, int last) {
        for (int d = 2; d <= tile; ++d) {
            const int at = from + step * d;
            if (at < 0 || at >= limit)
                return d == 2;  // the picture's edge
            if (side(vertical, at, first, last, true))
                return true;
        }
        return false;
    };
    if (!edged(true, box.left(), -1, gray.width(), top, bottom) || !edged(true, box.right(), 1, gray.width(), top, bottom)
        || !edged(false, box.top(), -1, gray.height(), left, right)
        || !edged(false, box.bottom(), 1, gray.height(), left, right))
        return false;
    return side(true, box.left(), top, bottom, false) && side(true, box.right(), top, bottom, false)
        && side(false, box.top(), left, right, false) && side(false, box.bottom(), left, right, false);
}

// The shade of the ground around `box` (tiles), the middle one of the even
// tiles along its outside; -1 where none is even.
int aroundShade(const std::vector<Tile>& tiles, int columns, int rows, const QRect& box)
{
    std::vector<int> shades;
    const auto take = [&](int tx, int ty) {
        if (tx < 0 || ty < 0 || tx >= columns || ty >= rows)
            return;
        const int shade = tiles[std::size_t(ty) * std::size_t(columns) + std::size_t(tx)].shade;
        if (shade >= 0)
            shades.push_back(shade);
    };
    for (int tx = box.left() - 1; tx <= box.right() + 1; ++tx) {
        take(tx, box.top() - 1);
        take(tx, box.bottom() + 1);
    }
    for (int ty = box.top(); ty <= box.bottom(); ++ty) {
        take(box.left() - 1, ty);
        take(box.right() + 1, ty);
    }
    if (shades.empty())
        return -1;
    std::nth_element(shades.begin(), shades.begin() + shades.size() / 2, shades.end());
    return shades[shades.size() / 2];
}

// Whether `box` of `gray` holds ink on `shade`: a few pixels at least a
// letter's contrast away from it.
bool holdsInk(const QImage& gray, const QRect& box, int shade)
{
    int ink = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const uchar* line = gray.constScanLine(y);
        for (int x = box.left(); x <= box.right(); ++x)
            if (!near(line[x], shade, minimumInkContrast) && ++ink >= 12)
                return true;
    }
    return false;
}

}  // namespace

QList<Region> find(const QImage& gray)
{
    if (gray.isNull() || gray.format() != QImage::Format_Grayscale8)
        return {};
    const int columns = (gray.width() + tile - 1) / tile, rows = (gray.height() + tile - 1) / tile;
    const std::vector<Tile> tiles = tilesOf(gray, columns, rows);
    // The tiles of one ground, joined across their sides.
    std::vector<int> component(tiles.size(), -1);
    struct Found {
        QRect tiles;  // in tiles
        int count = 0;
        int shade = 0;
    };
    std::vector<Found> found;
    std::vector<int> stack;
    for (std::size_t start = 0; start < tiles.size(); ++start) {
        if (tiles[start].shade < 0 || component[start] >= 0)
            continue;
        const int index = int(found.size());
        Found region;
        region.shade = tiles[start].shade;
        stack.assign(1, int(start));
        component[start] = index;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int tx = at % columns, ty = at / columns;
            region.tiles |= QRect(tx, ty, 1, 1);
            ++region.count;
            const int next[4][2] = {{tx - 1, ty}, {tx + 1, ty}, {tx, ty - 1}, {tx, ty + 1}};
            for (const auto& [nx, ny] : next) {
                if (nx < 0 || ny < 0 || nx >= columns || ny >= rows)
                    continue;
                const std::size_t n = std::size_t(ny) * std::size_t(columns) + std::size_t(nx);
                if (component[n] >= 0 || tiles[n].shade < 0 || !near(tiles[n].shade, region.shade, sameGround))
                    continue;
                component[n] = index;
                stack.push_back(int(n));
            }
        }
        found.push_back(region);
    }

    const double pictureArea = double(gray.width()) * gray.height();
    QList<Region> regions;
    for (const Found& f : found) {
        // A line of small text high, a few letters wide, mostly its own
        // ground (the rest its letters), and not most of the picture.
        if (f.tiles.height() < 2 || f.tiles.width() < 4 || 2 * f.count < f.tiles.width() * f.tiles.height())
            continue;
        const QRect pixels = QRect(f.tiles.left() * tile, f.tiles.top() * tile, f.tiles.width() * tile,
                                   f.tiles.height() * tile)
                                 .intersected(gray.rect());
        if (4.0 * pixels.width() * pixels.height() > 3.0 * pictureArea)
            continue;
        const int around = aroundShade(tiles, columns, rows, f.tiles);
        if (around < 0 || near(around, f.shade, minimumInkContrast))
            continue;
        const QRect box = refined(gray, pixels, f.shade);
        if (box.width() < 2 * tile || box.height() < 2 * tile || !holdsInk(gray, box, f.shade)
            || !sharplyEdged(gray, box, f.shade))
            continue;
        regions.append({box, f.shade});
    }
    // None inside another: it is read with the one around it, which finds
    // it again when read alone.
    std::sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) {
        return a.box.width() * a.box.height() > b.box.width() * b.box.height();
    });
    QList<Region> kept;
    for (const Region& region : std::as_const(regions))
        if (std::none_of(kept.cbegin(), kept.cend(), [&](const Region& other) { return other.box.intersects(region.box); }))
            kept.append(region);
    std::sort(kept.begin(), kept.end(), [](const Region& a, const Region& b) {
        return a.box.top() != b.box.top() ? a.box.top() < b.box.top() : a.box.left() < b.box.left();
    });
    return kept;
}

QImage alone(const QImage& image, const Region& region)
{
    QImage crop = image.copy(region.box).convertToFormat(QImage::Format_RGB32);
    if (crop.isNull())
        return crop;
    // Its shades as the regions were found in them.
    const QImage gray = crop.convertToFormat(QImage::Format_Grayscale8);
    const auto ground = [&](int x, int y) { return near(gray.constScanLine(y)[x], region.shade, sameGround); };
    // The region's ground in colour: its commonest colour of the shade.
    QHash<QRgb, int> colours;
    for (int y = 0; y < crop.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(crop.constScanLine(y));
        for (int x = 0; x < crop.width(); ++x)
            if (ground(x, y))
                ++colours[line[x]];
    }
    if (colours.isEmpty())
        return crop;
    QRgb colour = colours.cbegin().key();
    for (auto it = colours.cbegin(); it != colours.cend(); ++it)
        if (it.value() > colours.value(colour))
            colour = it.key();
    // Each rounded corner: its radius is how far in from the side the
    // corner's first row begins on the region's ground; in each row of it,
    // what lies outside the rounding is painted.
    const int reach = std::min(crop.width() / 2, crop.height() / 2 + 1);
    for (const bool top : {true, false})
        for (const bool left : {true, false}) {
            const int y0 = top ? 0 : crop.height() - 1;
            int radius = 0;
            while (radius < reach && !ground(left ? radius : crop.width() - 1 - radius, y0))
                ++radius;
            if (radius == 0 || radius >= reach)
                continue;
            for (int k = 0; k < radius; ++k) {
                const double dy = radius - k - 0.5;
                const int outside = int(std::ceil(radius - std::sqrt(std::max(0.0, double(radius) * radius - dy * dy))));
                const int y = top ? k : crop.height() - 1 - k;
                auto* line = reinterpret_cast<QRgb*>(crop.scanLine(y));
                for (int i = 0; i < outside; ++i)
                    line[left ? i : crop.width() - 1 - i] = colour;
            }
        }
    return crop;
}

}  // namespace GroundRegions
