#include "Platform/TextRecognition/PictureCleanUp.h"

#include "Platform/TextRecognition/PictureShades.h"
#include "Platform/TextRecognition/ReadingParameters.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

using namespace ReadingParameters;

namespace {

// Sums over a window `reach` pixels either way of each pixel, cut at the
// picture's edges, along its row and then along its column (a square
// window's sum is the sum over its rows of their spans): `visit(at, sum,
// count)` is called once for each pixel with the window's sum and size.
template <typename Visit>
void squareWindowSums(const std::vector<quint8>& pixels, int width, int height, int reach, Visit visit)
{
    std::vector<quint32> across(pixels.size());
    for (int y = 0; y < height; ++y) {
        const quint8* line = pixels.data() + std::size_t(y) * std::size_t(width);
        quint32* out = across.data() + std::size_t(y) * std::size_t(width);
        quint32 run = 0;
        for (int x = 0; x < std::min(reach, width); ++x)
            run += line[x];
        for (int x = 0; x < width; ++x) {
            if (x + reach < width)
                run += line[x + reach];
            if (x - reach - 1 >= 0)
                run -= line[x - reach - 1];
            out[x] = run;
        }
    }
    std::vector<quint32> column(std::size_t(width), 0);
    const auto addRow = [&](int y, bool add) {
        const quint32* row = across.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x)
            column[std::size_t(x)] = add ? column[std::size_t(x)] + row[x] : column[std::size_t(x)] - row[x];
    };
    for (int y = 0; y < std::min(reach, height); ++y)
        addRow(y, true);
    for (int y = 0; y < height; ++y) {
        if (y + reach < height)
            addRow(y + reach, true);
        if (y - reach - 1 >= 0)
            addRow(y - reach - 1, false);
        const quint32 rows = quint32(std::min(height, y + reach + 1) - std::max(0, y - reach));
        for (int x = 0; x < width; ++x) {
            const quint32 columns = quint32(std::min(width, x + reach + 1) - std::max(0, x - reach));
            visit(std::size_t(y) * std::size_t(width) + std::size_t(x), column[std::size_t(x)], rows * columns);
        }
    }
}

// The four neighbours of pixel `at` of a picture `width` by `height`; at the
// picture's edge, the pixel itself stands in for the neighbour it lacks.
std::array<quint32, 4> fourNeighbours(quint32 at, int width, int height)
{
    const int y = int(at / quint32(width)), x = int(at - quint32(y) * quint32(width));
    return {x > 0 ? at - 1 : at, x + 1 < width ? at + 1 : at, y > 0 ? at - quint32(width) : at,
            y + 1 < height ? at + quint32(width) : at};
}

// One pass of square erosion (a pixel stays set where its whole window is
// set) or dilation (set where any pixel of the window is); windows are cut at
// the picture's edges.
void morph(std::vector<quint8>& mask, int width, int height, int reach, bool erode)
{
    squareWindowSums(mask, width, height, reach, [&](std::size_t at, quint32 sum, quint32 count) {
        mask[at] = erode ? quint8(sum == count) : quint8(sum > 0);
    });
}

}  // namespace

bool PictureCleanUp::turnDarkAreasLight(QImage& gray, bool* onlyEvenGround)
{
    if (onlyEvenGround)
        *onlyEvenGround = true;
    const int width = gray.width(), height = gray.height();
    if (width < 1 || height < 1)
        return false;
    // Dark pixels, then the dark areas among them: a closing fills the light
    // text inside a dark area, an opening drops dark text (its strokes and
    // the words the closing made of them are thinner than 17 pixels). Both
    // keep an area's straight edges where they are, so no dark seam is left
    // at the border of a dark panel to be read as a bracket or to join two
    // columns into one line.
    std::vector<quint8> dark(std::size_t(width) * std::size_t(height));
    bool anyDark = false;
    for (int y = 0; y < height; ++y) {
        const uchar* line = gray.constScanLine(y);
        quint8* out = dark.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            out[x] = line[x] < 128 ? 1 : 0;
            anyDark = anyDark || out[x];
        }
    }
    if (!anyDark)
        return false;
    constexpr int glyphReach = 6;  // closing: light strokes up to 12 pixels wide are filled
    constexpr int textReach = 8;   // opening: dark shapes thinner than 17 pixels go
    std::vector<quint8> mask = dark;
    morph(mask, width, height, glyphReach, false);
    morph(mask, width, height, glyphReach, true);
    morph(mask, width, height, textReach, true);
    morph(mask, width, height, textReach, false);

    // An area is dark ground only where most of its pixels were dark: a large
    // heading of dark text survives the opening, but half of it is paper.
    // Positions are kept as 32 bits (a picture has fewer pixels than that).
    bool any = false;
    std::vector<quint8> seen(mask.size(), 0), page(mask.size(), 0);
    std::vector<quint32> area, stack;
    std::array<int, 256> levels{};
    // Marks in `page` the light pixels of `area` (lighter than its ground
    // `median`) that run out of it: the page around it, which the closing
    // took in where it bridged the gap between two buttons, not its text,
    // which its ground encloses. Turned, they would be a dark seam.
    const auto markPageAround = [&](const std::vector<quint32>& area, int median) {
        const auto light = [&](quint32 at) {
            const int y = int(at / quint32(width));
            return gray.constScanLine(y)[at - quint32(y) * quint32(width)] > median + 48;
        };
        std::vector<quint32> pending;
        for (const quint32 at : area) {
            const std::array<quint32, 4> next = fourNeighbours(at, width, height);
            const bool besideOutside = std::any_of(next.cbegin(), next.cend(), [&](quint32 n) { return !mask[n]; });
            if (besideOutside && light(at)) {
                page[at] = 1;
                pending.push_back(at);
            }
        }
        while (!pending.empty()) {
            const quint32 at = pending.back();
            pending.pop_back();
            for (const quint32 n : fourNeighbours(at, width, height))
                if (mask[n] && !page[n] && light(n)) {
                    page[n] = 1;
                    pending.push_back(n);
                }
        }
    };
    for (std::size_t start = 0; start < mask.size(); ++start) {
        if (!mask[start] || seen[start])
            continue;
        area.clear();
        levels.fill(0);
        stack.assign(1, quint32(start));
        seen[start] = 1;
        std::size_t darkCount = 0;
        while (!stack.empty()) {
            const quint32 at = stack.back();
            stack.pop_back();
            area.push_back(at);
            darkCount += dark[at];
            const int y = int(at / quint32(width)), x = int(at - quint32(y) * quint32(width));
            ++levels[gray.constScanLine(y)[x]];
            for (const quint32 n : fourNeighbours(at, width, height))
                if (mask[n] && !seen[n]) {
                    seen[n] = 1;
                    stack.push_back(n);
                }
        }
        if (darkCount * 10 < area.size() * 6)
            continue;
        // A mid-dark ground (a saturated gradient, a button) may carry dark
        // text: turned, it would be light text on a lighter ground, and the
        // turn's edge would cut its lines. Only an area whose ink stands out
        // lighter than its ground more often than darker is turned.
        int median = 0;
        for (std::size_t seen = std::size_t(levels[0]); seen * 2 < area.size(); seen += std::size_t(levels[++median])) {
        }
        std::size_t lighter = 0, darker = 0;
        for (int v = 0; v < 256; ++v) {
            lighter += v > median + 48 ? std::size_t(levels[std::size_t(v)]) : 0;
            darker += v < median - 48 ? std::size_t(levels[std::size_t(v)]) : 0;
        }
        if (darker > lighter)
            continue;
        // How many of its pixels lie within `spread` of its middle shade.
        const auto near = [&](int spread) {
            std::size_t count = 0;
            for (int v = std::max(0, median - spread); v <= std::min(255, median + spread); ++v)
                count += std::size_t(levels[std::size_t(v)]);
            return count;
        };
        if (onlyEvenGround)
            *onlyEvenGround = *onlyEvenGround && near(evenGroundSpread) * 10 >= area.size() * 6;
        // A flat mid-dark ground (a button's blue, a coloured panel) turned
        // as it is would stay mid-grey, and the layout pass's one threshold
        // for the whole picture would take it for ink, text and all, beside a
        // light page: it is turned so that it comes out white and its ink
        // black. Flat: most of it one shade, its light ink a small share and
        // mostly as light as the lightest (not a second, lighter ground the
        // area took in), and next to nothing darker. A dark ground turned as
        // it is comes out light enough, and a grainy or shaded one is left
        // to that too: stretched, its grain would stand out as its text does.
        // The page around it that the closing took in (the margin between
        // buttons, a strip along the picture's edge) is neither its ground
        // nor its ink: it is weighed without it.
        markPageAround(area, median);
        std::array<int, 256> own{};
        std::size_t ownSize = 0;
        for (const quint32 at : area)
            if (!page[at]) {
                const int y = int(at / quint32(width));
                ++own[gray.constScanLine(y)[at - quint32(y) * quint32(width)]];
                ++ownSize;
            }
        int ownMedian = 0;
        for (std::size_t seen = std::size_t(own[0]); seen * 2 < ownSize && ownMedian < 255;
             seen += std::size_t(own[std::size_t(++ownMedian)])) {
        }
        std::size_t ownLighter = 0, ownDarker = 0, ownNear = 0;
        for (int v = 0; v < 256; ++v) {
            ownLighter += v > ownMedian + 48 ? std::size_t(own[std::size_t(v)]) : 0;
            ownDarker += v < ownMedian - 48 ? std::size_t(own[std::size_t(v)]) : 0;
            ownNear += std::abs(v - ownMedian) <= flatGroundSpread ? std::size_t(own[std::size_t(v)]) : 0;
        }
        int lightest = 255;
        for (std::size_t above = std::size_t(own[255]); above * 100 < ownSize && lightest > 0;
             above += std::size_t(own[std::size_t(--lightest)])) {
        }
        std::size_t between = 0;
        for (int v = ownMedian + 49; v < lightest - 48; ++v)
            between += std::size_t(own[std::size_t(v)]);
        const bool flat = ownSize > 0 && ownMedian >= 64 && ownNear * 4 >= ownSize * 3 && ownLighter * 5 <= ownSize
            && ownDarker * 50 < ownSize && between * 2 < ownLighter;
        if (flat)
            median = ownMedian;
        else
            for (const quint32 at : area)
                page[at] = 0;
        const int span = std::max(1, 255 - median);
        for (const quint32 at : area) {
            const int y = int(at / quint32(width));
            uchar& pixel = gray.scanLine(y)[at - quint32(y) * quint32(width)];
            if (!flat)
                pixel = uchar(255 - pixel);
            else
                pixel = page[at] ? uchar(255) : uchar(std::clamp(255 - (int(pixel) - median) * 255 / span, 0, 255));
        }
        any = true;
    }
    return any;
}

namespace {

// Each pixel replaced by the mean of the square of `reach` around it, cut at
// the picture's edges.
std::vector<quint8> boxMean(const std::vector<quint8>& pixels, int width, int height, int reach)
{
    std::vector<quint8> out(pixels.size());
    squareWindowSums(pixels, width, height, reach,
                     [&](std::size_t at, quint32 sum, quint32 count) { out[at] = quint8((sum + count / 2) / count); });
    return out;
}

}  // namespace

bool PictureCleanUp::flattenTexturedGround(QImage& gray)
{
    const int width = gray.width(), height = gray.height();
    if (width < 3 || height < 3)
        return false;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    std::vector<quint8> pixels(count);
    for (int y = 0; y < height; ++y)
        std::copy_n(gray.constScanLine(y), width, pixels.data() + std::size_t(y) * std::size_t(width));

    // How textured the ground is around each pixel: plain ground (a window,
    // a panel, a gradient), even under dense small text, has many pixels
    // whose shade does not step to their neighbours; a wallpaper, a
    // photograph or a translucent panel over either has next to none. The
    // weight rises smoothly from plain to textured, so no seam is drawn where
    // one meets the other.
    std::vector<quint8> still(count);
    for (int y = 0; y < height; ++y) {
        const quint8* line = pixels.data() + std::size_t(y) * std::size_t(width);
        const quint8* below = pixels.data() + std::size_t(std::min(y + 1, height - 1)) * std::size_t(width);
        quint8* out = still.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            const int right = line[std::min(x + 1, width - 1)];
            out[x] = std::abs(line[x] - right) <= 3 && std::abs(line[x] - below[x]) <= 3 ? 255 : 0;
        }
    }
    std::vector<quint8> weight = boxMean(still, width, height, groundReach);
    bool anyTextured = false;
    for (quint8& w : weight) {
        // Under 20% of still pixels: textured; over 35%: plain.
        w = quint8(std::clamp((89 - int(w)) * 255 / 38, 0, 255));
        anyTextured = anyTextured || w;
    }
    if (!anyTextured)
        return false;

    // On textured ground the grain is softened first; the ground around a
    // pixel is the mean of a window wider than a letter, and a pixel is ink
    // where it stands out of that ground by clearly more than the ground
    // itself varies there (four times its median deviation, which ink does
    // not move while it covers less than half of the neighbourhood).
    const std::vector<quint8> soft = boxMean(pixels, width, height, 1);
    std::vector<quint8> ground = boxMean(soft, width, height, groundReach);
    const int tile = texturedTile;
    const int tilesAcross = (width + tile - 1) / tile, tilesDown = (height + tile - 1) / tile;
    const auto tileOf = [&](std::size_t at) {
        return std::size_t(int(at / std::size_t(width)) / tile) * std::size_t(tilesAcross)
            + std::size_t(int(at % std::size_t(width)) / tile);
    };
    std::vector<int> threshold(std::size_t(tilesAcross) * std::size_t(tilesDown), minimumInkContrast);
    const auto measureSpread = [&] {
        std::vector<std::array<int, 256>> spread(threshold.size());
        for (auto& histogram : spread)
            histogram.fill(0);
        for (std::size_t at = 0; at < count; ++at)
            if (weight[at] > 127)
                ++spread[tileOf(at)][std::size_t(std::abs(int(soft[at]) - int(ground[at])))];
        for (std::size_t t = 0; t < threshold.size(); ++t) {
            const int tx = int(t % std::size_t(tilesAcross)), ty = int(t / std::size_t(tilesAcross));
            std::array<int, 256> near{};
            int total = 0;
            for (int ny = std::max(0, ty - 1); ny <= std::min(tilesDown - 1, ty + 1); ++ny)
                for (int nx = std::max(0, tx - 1); nx <= std::min(tilesAcross - 1, tx + 1); ++nx)
                    for (std::size_t v = 0; v < 256; ++v) {
                        const int n = spread[std::size_t(ny) * std::size_t(tilesAcross) + std::size_t(nx)][v];
                        near[v] += n;
                        total += n;
                    }
            int median = 0;
            for (int seen = near[0]; median < 255 && seen * 2 < total; seen += near[std::size_t(++median)]) {
            }
            threshold[t] = std::max(minimumInkContrast, 4 * median);
        }
    };
    measureSpread();

    // The ink's side: the side that more of the textured pixels stand out to.
    std::int64_t darker = 0, lighter = 0;
    for (std::size_t at = 0; at < count; ++at) {
        if (weight[at] <= 127)
            continue;
        const int difference = int(soft[at]) - int(ground[at]);
        darker += difference < -threshold[tileOf(at)];
        lighter += difference > threshold[tileOf(at)];
    }
    const int side = lighter > darker ? 1 : -1;

    // Ink pulls a window's mean toward itself and would hide the strokes of
    // text on dark parts of the ground: the ground is measured again over the
    // pixels that are not ink.
    {
        std::vector<quint8> groundOnly(count), isGround(count);
        for (std::size_t at = 0; at < count; ++at) {
            const bool ink = side * (int(soft[at]) - int(ground[at])) > threshold[tileOf(at)];
            isGround[at] = ink ? 0 : 1;
            groundOnly[at] = ink ? 0 : soft[at];
        }
        std::vector<quint32> groundCount(count);
        squareWindowSums(isGround, width, height, groundReach,
                         [&](std::size_t at, quint32 sum, quint32) { groundCount[at] = sum; });
        squareWindowSums(groundOnly, width, height, groundReach, [&](std::size_t at, quint32 sum, quint32) {
            if (const quint32 n = groundCount[at])
                ground[at] = quint8((sum + n / 2) / n);
        });
    }
    measureSpread();

    // Ink dark on white ground, with a short ramp that keeps the letters'
    // edges smooth, blended into the picture by how textured its ground is.
    for (int y = 0; y < height; ++y) {
        uchar* line = gray.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
            if (!weight[at])
                continue;
            const int t = threshold[tileOf(at)];
            const int beyond = side * (int(soft[at]) - int(ground[at])) - t / 2;
            const int flat = beyond <= 0 ? 255 : std::max(0, 255 - beyond * 255 / t);
            line[x] = uchar((flat * weight[at] + line[x] * (255 - weight[at]) + 127) / 255);
        }
    }
    return true;
}

QImage PictureCleanUp::enlarged(const QImage& gray, double factor)
{
    if (factor <= 1.0)
        return gray;
    const int width = gray.width(), height = gray.height();
    QImage out(int(width * factor + 0.5), int(height * factor + 0.5), QImage::Format_Grayscale8);
    // Where a target pixel's centre falls in the source, in 1/256 pixel.
    const auto source = [factor](int target, int extent, int* whole, int* fraction) {
        const int position = std::max(0, int(((target + 0.5) / factor - 0.5) * 256.0));
        *whole = std::min(position >> 8, extent - 1);
        *fraction = *whole == extent - 1 ? 0 : position & 255;
    };
    std::vector<int> x0(std::size_t(out.width())), fx(std::size_t(out.width()));
    for (int x = 0; x < out.width(); ++x)
        source(x, width, &x0[std::size_t(x)], &fx[std::size_t(x)]);
    for (int y = 0; y < out.height(); ++y) {
        int y0 = 0, fy = 0;
        source(y, height, &y0, &fy);
        const uchar* a = gray.constScanLine(y0);
        const uchar* b = gray.constScanLine(std::min(y0 + 1, height - 1));
        uchar* target = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            const int i = x0[std::size_t(x)], f = fx[std::size_t(x)];
            const int j = std::min(i + 1, width - 1);
            const int top = a[i] * (256 - f) + a[j] * f;
            const int bottom = b[i] * (256 - f) + b[j] * f;
            target[x] = uchar((top * (256 - fy) + bottom * fy + (1 << 15)) >> 16);
        }
    }
    return out;
}

bool PictureCleanUp::removeRules(QImage& gray)
{
    const int width = gray.width(), height = gray.height();
    if (width < ruleLength && height < ruleLength)
        return false;
    // The ground: the picture's middle shade, light once dark areas are
    // turned. A rule is a step darker than it, as ink is.
    const int ground = PictureShades::of(gray).median;
    if (ground < minimumInkContrast * 4)
        return false;  // no light ground to take rules from
    const int inkBelow = ground - minimumInkContrast;
    // Pixels on a long run of ink along their row (`across`) or column.
    const auto runs = [&](bool across) {
        std::vector<quint8> onRun(std::size_t(width) * std::size_t(height), 0);
        const int lines = across ? height : width, length = across ? width : height;
        for (int l = 0; l < lines; ++l) {
            int start = -1;
            for (int k = 0; k <= length; ++k) {
                const bool ink = k < length && (across ? gray.constScanLine(l)[k] : gray.constScanLine(k)[l]) < inkBelow;
                if (ink && start < 0)
                    start = k;
                if (ink || start < 0)
                    continue;
                if (k - start >= ruleLength)
                    for (int r = start; r < k; ++r)
                        onRun[across ? std::size_t(l) * std::size_t(width) + std::size_t(r)
                                     : std::size_t(r) * std::size_t(width) + std::size_t(l)] = 1;
                start = -1;
            }
        }
        return onRun;
    };
    const std::vector<quint8> rows = runs(true), columns = runs(false);
    // Of those, the thin ones: a run of rows at most `ruleThickness` deep,
    // not a bar or a panel, whose rows are long runs too.
    std::vector<quint8> rule(rows.size(), 0);
    const auto thin = [&](const std::vector<quint8>& onRun, bool across) {
        const int lines = across ? width : height, length = across ? height : width;
        for (int l = 0; l < lines; ++l) {
            int start = -1;
            for (int k = 0; k <= length; ++k) {
                const std::size_t at = across ? std::size_t(k) * std::size_t(width) + std::size_t(l)
                                              : std::size_t(l) * std::size_t(width) + std::size_t(k);
                const bool set = k < length && onRun[at];
                if (set && start < 0)
                    start = k;
                if (set || start < 0)
                    continue;
                if (k - start <= ruleThickness)
                    for (int r = start; r < k; ++r)
                        rule[across ? std::size_t(r) * std::size_t(width) + std::size_t(l)
                                    : std::size_t(l) * std::size_t(width) + std::size_t(r)] = 1;
                start = -1;
            }
        }
    };
    thin(rows, true);
    thin(columns, false);
    bool removed = false;
    for (int y = 0; y < height; ++y) {
        uchar* line = gray.scanLine(y);
        for (int x = 0; x < width; ++x)
            if (rule[std::size_t(y) * std::size_t(width) + std::size_t(x)]) {
                line[x] = uchar(ground);
                removed = true;
            }
    }
    return removed;
}

PictureCleanUp::Cleaned PictureCleanUp::cleanUp(const QImage& original)
{
    Cleaned cleaned{original};
    cleaned.flattened = flattenTexturedGround(cleaned.gray);
    turnDarkAreasLight(cleaned.gray, &cleaned.onlyEvenGroundTurned);
    // Only over one even light ground: over a texture, a long run of ink
    // is as likely its grain or a card's edge.
    if (!cleaned.flattened && PictureShades::isEvenLightGround(cleaned.gray))
        removeRules(cleaned.gray);
    return cleaned;
}
