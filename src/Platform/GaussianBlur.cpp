#include "Platform/GaussianBlur.h"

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

// One box pass over `count` samples spaced `stride` apart.
void boxPass(const std::uint32_t* src, std::uint32_t* dst, int count, int stride, int radius, bool clamp)
{
    const std::uint32_t reciprocal = std::uint32_t((1u << 24) / std::uint32_t(2 * radius + 1));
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
        dst[std::ptrdiff_t(i) * stride] = sum.average(reciprocal);
        sum.add(sample(i + radius + 1));
        sum.subtract(sample(i - radius));
    }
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
    const bool clamp = edges == Edges::Clamp;
    const std::array<int, 3> radii = boxRadii(sigma);

    // Rows are blurred in place through a scratch row; columns go through a
    // scratch copy of the image so each column pass reads unblurred input.
    std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(result.scanLine(y));
        for (int radius : radii) {
            boxPass(line, row.data(), width, 1, radius, clamp);
            std::copy(row.begin(), row.end(), line);
        }
    }
    const int stride = int(result.bytesPerLine() / 4);
    auto* pixels = reinterpret_cast<std::uint32_t*>(result.bits());
    std::vector<std::uint32_t> scratch(std::size_t(stride) * std::size_t(height));
    for (int radius : radii) {
        std::copy(pixels, pixels + scratch.size(), scratch.begin());
        for (int x = 0; x < width; ++x)
            boxPass(scratch.data() + x, pixels + x, height, stride, radius, clamp);
    }
    return result;
}

}  // namespace GaussianBlur
