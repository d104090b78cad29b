#include "Platform/GaussianBlur.h"

#include "Platform/ThreadPoolUse.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Box widths whose three successive passes have the variance of a Gaussian
// of the given sigma (W. Wells' construction).
std::array<int, 3> boxRadii(double sigma)
{
    constexpr int n = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double mIdeal = (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0);
    const int m = int(std::lround(mIdeal));
    std::array<int, 3> radii{};
    for (int i = 0; i < n; ++i)
        radii[std::size_t(i)] = ((i < m ? lower : upper) - 1) / 2;
    return radii;
}

struct Channels {
    std::int32_t a = 0, r = 0, g = 0, b = 0;
    void add(std::uint32_t p)
    {
        a += std::int32_t(p >> 24);
        r += std::int32_t((p >> 16) & 0xFF);
        g += std::int32_t((p >> 8) & 0xFF);
        b += std::int32_t(p & 0xFF);
    }
    void subtract(std::uint32_t p)
    {
        a -= std::int32_t(p >> 24);
        r -= std::int32_t((p >> 16) & 0xFF);
        g -= std::int32_t((p >> 8) & 0xFF);
        b -= std::int32_t(p & 0xFF);
    }
    std::uint32_t average(std::uint32_t reciprocal) const
    {
        const auto scale = [reciprocal](std::int32_t v) {
            return std::uint32_t((std::uint64_t(v) * reciprocal + (1u << 23)) >> 24) & 0xFF;
        };
        return (scale(a) << 24) | (scale(r) << 16) | (scale(g) << 8) | scale(b);
    }
};

// The reciprocal of how many of the box's 2 * radius + 1 samples around `i`
// lie among `count`: with Edges::Inside only those are averaged.
std::uint32_t insideReciprocal(int i, int count, int radius)
{
    const int inside = std::min(i + radius, count - 1) - std::max(i - radius, 0) + 1;
    return std::uint32_t((1u << 24) / std::uint32_t(std::max(1, inside)));
}

// One box pass over `count` samples spaced `stride` apart.
void boxPass(const std::uint32_t* src, std::uint32_t* dst, int count, int stride, int radius, GaussianBlur::Edges edges)
{
    const std::uint32_t reciprocal = std::uint32_t((1u << 24) / std::uint32_t(2 * radius + 1));
    const bool clamp = edges == GaussianBlur::Edges::Clamp;
    const bool inside = edges == GaussianBlur::Edges::Inside;
    const auto sample = [&](int i) -> std::uint32_t {
        if (i < 0 || i >= count) {
            if (!clamp)
                return 0;
            i = std::clamp(i, 0, count - 1);
        }
        return src[std::ptrdiff_t(i) * stride];
    };
    Channels sum;
    for (int j = -radius; j <= radius; ++j)
        sum.add(sample(j));
    for (int i = 0; i < count; ++i) {
        const bool nearEdge = i < radius || i + radius >= count;
        dst[std::ptrdiff_t(i) * stride] = sum.average(inside && nearEdge ? insideReciprocal(i, count, radius) : reciprocal);
        sum.add(sample(i + radius + 1));
        sum.subtract(sample(i - radius));
    }
}

// One box pass down columns [first, last) of `source` (width x height,
// packed) into the image at `bits`, walking rows in memory order with one running sum
// per column.
void verticalPass(const std::uint32_t* source, uchar* bits, qsizetype bytesPerLine, int width, int height, int radius,
                  GaussianBlur::Edges edges, int first, int last)
{
    const std::uint32_t reciprocal = std::uint32_t((1u << 24) / std::uint32_t(2 * radius + 1));
    const bool clamp = edges == GaussianBlur::Edges::Clamp;
    const bool inside = edges == GaussianBlur::Edges::Inside;
    // Indexed by x, so only [first, last) is used; the rest stays untouched.
    std::vector<Channels> sums(static_cast<std::size_t>(last));
    const auto row = [&](int y) -> const std::uint32_t* {
        if (y < 0 || y >= height) {
            if (!clamp)
                return nullptr;
            y = std::clamp(y, 0, height - 1);
        }
        return source + std::ptrdiff_t(y) * width;
    };
    for (int y = -radius; y <= radius; ++y) {
        if (const std::uint32_t* r = row(y))
            for (int x = first; x < last; ++x)
                sums[std::size_t(x)].add(r[x]);
    }
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(bits + y * bytesPerLine);
        const bool nearEdge = y < radius || y + radius >= height;
        const std::uint32_t scale = inside && nearEdge ? insideReciprocal(y, height, radius) : reciprocal;
        for (int x = first; x < last; ++x)
            out[x] = sums[std::size_t(x)].average(scale);
        const std::uint32_t* entering = row(y + radius + 1);
        const std::uint32_t* leaving = row(y - radius);
        for (int x = first; x < last; ++x) {
            if (entering)
                sums[std::size_t(x)].add(entering[x]);
            if (leaving)
                sums[std::size_t(x)].subtract(leaving[x]);
        }
    }
}

// [first, last) ranges that split `count` items into about one part per
// pooled thread, none smaller than `least`; one range where this thread may
// not use the pool.
std::vector<std::pair<int, int>> parts(int count, int least)
{
    const int threads = ThreadPoolUse::allowedHere() ? std::max(1, QThreadPool::globalInstance()->maxThreadCount()) : 1;
    const int wanted = std::clamp(count / std::max(1, least), 1, threads);
    std::vector<std::pair<int, int>> ranges;
    for (int i = 0; i < wanted; ++i)
        ranges.emplace_back(int(qint64(count) * i / wanted), int(qint64(count) * (i + 1) / wanted));
    return ranges;
}

}  // namespace

namespace GaussianBlur {

QImage blurred(const QImage& image, double sigma, Edges edges)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (result.isNull() || !(sigma >= 0.5))
        return result;
    const int width = result.width();
    const int height = result.height();
    const std::array<int, 3> radii = boxRadii(sigma);

    // Rows are blurred in place through a scratch row; each column pass reads
    // a packed copy of the previous result. Bands of rows, then of columns,
    // go to the pooled threads: each output pixel is computed exactly as in
    // one pass, so the picture does not depend on the split.
    auto* bits = result.bits();
    const qsizetype bytesPerLine = result.bytesPerLine();
    QtConcurrent::blockingMap(parts(height, 16), [&](const std::pair<int, int>& rows) {
        std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
        for (int y = rows.first; y < rows.second; ++y) {
            auto* line = reinterpret_cast<std::uint32_t*>(bits + y * bytesPerLine);
            for (int radius : radii) {
                boxPass(line, row.data(), width, 1, radius, edges);
                std::copy(row.begin(), row.end(), line);
            }
        }
    });
    std::vector<std::uint32_t> scratch(std::size_t(width) * std::size_t(height));
    const auto columns = parts(width, 32);
    for (int radius : radii) {
        for (int y = 0; y < height; ++y) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(bits + y * bytesPerLine);
            std::copy(line, line + width, scratch.begin() + std::ptrdiff_t(y) * width);
        }
        QtConcurrent::blockingMap(columns, [&](const std::pair<int, int>& range) {
            verticalPass(scratch.data(), bits, bytesPerLine, width, height, radius, edges, range.first, range.second);
        });
    }
    return result;
}

}  // namespace GaussianBlur
