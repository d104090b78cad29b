/*
 * Orders recognised lines in two passes: indexes sorted by height are cut into rows, then row, x
 * and given index together decide the final place. selectedText() filters before it sorts, so
 * unselected lines have no influence on how the rows form.
 */
#include "Utilities/TextRegion.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A box from a broken engine result must not break the sort.
double finiteOrZero(double value)
{
    // NaN compares false with everything, which would break the ordering the sort algorithms
    // require.
    return std::isfinite(value) ? value : 0.0;
}

}  // namespace

namespace ReadingOrder {

QList<TextRegion> sorted(QList<TextRegion> regions)
{
    const qsizetype n = regions.size();
    // Top of the image first: a larger y (bottom-left origin) is higher up.
    std::vector<qsizetype> byHeight(n);
    for (qsizetype i = 0; i < n; ++i)
        byHeight[i] = i;
    std::stable_sort(byHeight.begin(), byHeight.end(), [&](qsizetype a, qsizetype b) {
        return finiteOrZero(regions[a].boundingBox.y()) > finiteOrZero(regions[b].boundingBox.y());
    });

    struct Key {
        qsizetype row;
        double x;
        qsizetype index;
    };
    std::vector<Key> keys(n);
    qsizetype row = -1;
    double rowTop = 0;
    for (qsizetype i : byHeight) {
        const double y = finiteOrZero(regions[i].boundingBox.y());
        // The distance is measured from the row's first line, not the previous one, so a row
        // cannot drift downwards. With y of 0.90, 0.89 and 0.875, the third opens a new row: it is
        // 0.025 below the first, though only 0.015 below the second.
        if (row < 0 || std::abs(rowTop - y) >= rowTolerance) {
            ++row;
            rowTop = y;
        }
        keys[i] = {row, finiteOrZero(regions[i].boundingBox.x()), i};
    }

    std::vector<qsizetype> order(n);
    for (qsizetype i = 0; i < n; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const Key& ka = keys[a];
        const Key& kb = keys[b];
        if (ka.row != kb.row)
            return ka.row < kb.row;
        if (ka.x != kb.x)
            return ka.x < kb.x;
        return ka.index < kb.index;
    });

    QList<TextRegion> result;
    result.reserve(n);
    for (qsizetype i : order)
        result.append(std::move(regions[i]));
    return result;
}

QString selectedText(const QList<TextRegion>& regions)
{
    QList<TextRegion> selected;
    for (const TextRegion& region : regions)
        if (region.isSelected)
            selected.append(region);
    QStringList lines;
    for (const TextRegion& region : sorted(std::move(selected)))
        lines.append(region.text);
    return lines.join(u'\n');
}

}  // namespace ReadingOrder
