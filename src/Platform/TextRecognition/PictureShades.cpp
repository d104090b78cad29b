/*
 * Counts how many pixels have each shade and answers questions about ground and ink from those
 * counts or from scans of pixel rows. of() counts a whole picture and finds the middle shade that
 * inkRowHeight() and isEvenLightGround() judge by, while evenGroundShade() and groundShare() count
 * one box, clipped to the picture. holdsInk() and inkRows() look at the pixels directly. Nothing
 * is kept between calls, and a pixel is read as one byte, so the pictures must be 8-bit gray.
 */
#include "Platform/TextRecognition/PictureShades.h"

#include "Platform/TextRecognition/ReadingParameters.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

using namespace ReadingParameters;

namespace PictureShades {

Shades of(const QImage& gray)
{
    Shades shades;
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* line = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x)
            ++shades.histogram[line[x]];
    }
    shades.total = qint64(gray.width()) * gray.height();
    // Walks up the shades until at least half the pixels are counted: for shades 10, 10, 200, 200
    // it stops at 10, as 2 * 2 is not below 4. An empty picture gives 0.
    for (qint64 seen = shades.histogram[0]; seen * 2 < shades.total && shades.median < 255;
         seen += shades.histogram[std::size_t(++shades.median)]) {
    }
    return shades;
}

namespace {

// How many pixels of `area` of `gray` have each shade.
std::array<int, 256> histogramOf(const QImage& gray, const QRect& area)
{
    std::array<int, 256> histogram{};
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* line = gray.constScanLine(y);
        for (int x = area.left(); x <= area.right(); ++x)
            ++histogram[line[x]];
    }
    return histogram;
}

// `area` must hold pixels, as their number is the divisor; both callers return early for an empty
// one.
double shareNear(const std::array<int, 256>& histogram, const QRect& area, int shade)
{
    int near = 0;
    for (int s = std::max(0, shade - evenGroundSpread); s <= std::min(255, shade + evenGroundSpread); ++s)
        near += histogram[std::size_t(s)];
    return double(near) / double(area.width() * area.height());
}

}  // namespace

int evenGroundShade(const QImage& gray, const QRect& box)
{
    const QRect area = box.intersected(gray.rect());
    if (area.isEmpty())
        return -1;
    const std::array<int, 256> histogram = histogramOf(gray, area);
    // Of equally common shades the darkest wins, as max_element gives the first.
    const int commonest = int(std::max_element(histogram.cbegin(), histogram.cend()) - histogram.cbegin());
    return shareNear(histogram, area, commonest) > 0.5 ? commonest : -1;
}

double groundShare(const QImage& gray, const QRect& box, int shade)
{
    const QRect area = box.intersected(gray.rect());
    return area.isEmpty() ? 0 : shareNear(histogramOf(gray, area), area, shade);
}

int inkRowHeight(const QImage& gray)
{
    // Ink: a step darker than the picture's middle shade.
    const int median = of(gray).median;
    std::vector<int> heights;
    int run = 0;
    // Goes one step past the last row, so that ink touching the bottom edge still closes its run.
    for (int y = 0; y <= gray.height(); ++y) {
        bool ink = false;
        if (y < gray.height()) {
            const uchar* line = gray.constScanLine(y);
            ink = std::any_of(line, line + gray.width(), [&](uchar v) { return v + minimumInkContrast < median; });
        }
        if (ink) {
            ++run;
        } else if (run > 0) {
            heights.push_back(run);
            run = 0;
        }
    }
    if (heights.empty())
        return 0;
    // Of an even number of runs the upper middle one counts: of heights 8 and 12, it is 12.
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

bool isEvenLightGround(const QImage& gray)
{
    const auto [histogram, total, median] = of(gray);
    qint64 near = 0;
    for (int v = std::max(0, median - evenGroundSpread); v <= std::min(255, median + evenGroundSpread); ++v)
        near += histogram[std::size_t(v)];
    // Text, however dense, covers less than a fifth of a page.
    return median >= 160 && near * 10 >= total * 8;
}

bool holdsInk(const QImage& gray, const QRect& box)
{
    constexpr int reach = 2;
    const QRect inside = box.intersected(gray.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const uchar* line = gray.constScanLine(y);
        // A box under three pixels wide has no pair to compare, so it holds no ink.
        for (int x = inside.left(); x + reach <= inside.right(); ++x)
            if (std::abs(line[x] - line[x + reach]) >= minimumInkContrast)
                return true;
    }
    return false;
}

QList<QRect> inkRows(const QImage& gray, const QRect& box, int lineHeight)
{
    QList<QRect> rows;
    const QRect inside = box.intersected(gray.rect());
    if (gray.format() != QImage::Format_Grayscale8 || lineHeight <= 0 || inside.height() <= 2 * lineHeight)
        return rows;
    constexpr uchar inkLevel = 128;
    int start = -1;
    for (int y = inside.top(); y <= inside.bottom() + 1; ++y) {
        bool inked = false;
        if (y <= inside.bottom()) {
            const uchar* line = gray.constScanLine(y);
            inked = std::any_of(line + inside.left(), line + inside.right() + 1, [](uchar v) { return v < inkLevel; });
        }
        if (inked && start < 0)
            start = y;
        if (!inked && start >= 0) {
            rows.append(QRect(inside.left(), start, inside.width(), y - start));
            start = -1;
        }
    }
    QList<QRect> whole;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QRect row = rows[i];
        while (row.height() * 2 < lineHeight && i + 1 < rows.size())
            row |= rows[++i];
        // A low run at the very end has none below it to join, so it goes to the row above.
        if (row.height() * 2 < lineHeight && !whole.isEmpty())
            whole.last() |= row;
        else
            whole.append(row);
    }
    return whole;
}

}  // namespace PictureShades
