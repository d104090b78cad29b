#include "Utilities/TextRegion.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

TextRegion line(const char* text, double x, double y, bool selected = true)
{
    return TextRegion{QString::fromUtf8(text), QRectF(x, y, 0.2, 0.03), selected, std::nullopt};
}

QStringList texts(const QList<TextRegion>& regions)
{
    QStringList result;
    for (const TextRegion& r : regions)
        result.append(r.text);
    return result;
}

}  // namespace

TEST(ReadingOrder, ReadsRowsTopDownAndEachRowLeftToRight)
{
    struct Case {
        QList<TextRegion> regions;
        const char* expected;
    };
    const Case cases[] = {
        // within 2 % of the image height: one row, left to right
        {{line("right", 0.6, 0.500), line("left", 0.1, 0.515)}, "left\nright"},
        // 3 % apart: two rows, the higher first
        {{line("lower", 0.1, 0.50), line("higher", 0.6, 0.53)}, "higher\nlower"},
        // unselected lines are left out, no trailing line feed
        {{line("a", 0.1, 0.9), line("skip", 0.1, 0.5, false), line("b", 0.1, 0.1)}, "a\nb"},
        {{line("x", 0.1, 0.9, false)}, ""},
        {{}, ""},
        // two columns of two rows
        {{line("r2c2", 0.5, 0.40), line("r1c2", 0.5, 0.80), line("r2c1", 0.0, 0.41), line("r1c1", 0.0, 0.79)},
         "r1c1\nr1c2\nr2c1\nr2c2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadingOrder::selectedText(c.regions), QString::fromUtf8(c.expected));
}

TEST(ReadingOrder, StaysConsistentWhenManyLinesChainWithinTheTolerance)
{
    // Heights 0.015 apart chain: each lies within 0.02 of its neighbour but not
    // of the one after. A pairwise comparison of such lines is not a strict weak
    // ordering; the sort must still be a permutation, the same for any input
    // order, and keep rows top-down.
    QList<TextRegion> regions;
    for (int i = 0; i < 300; ++i)
        regions.append(line(QByteArray::number(i).constData(), (i * 37 % 100) / 100.0, 1.0 - i * 0.0015));
    regions.append(line("nan", qQNaN(), qQNaN()));

    const QList<TextRegion> reference = ReadingOrder::sorted(regions);
    QStringList all = texts(reference);
    ASSERT_EQ(all.size(), regions.size());
    all.removeDuplicates();
    EXPECT_EQ(all.size(), regions.size());
    for (qsizetype i = 1; i < reference.size(); ++i) {
        // never more than the tolerance upward from one line to the next
        const double up = reference[i].boundingBox.y() - reference[i - 1].boundingBox.y();
        if (!qIsNaN(up)) {
            EXPECT_LT(up, ReadingOrder::rowTolerance) << i;
        }
    }

    QRandomGenerator random(7);
    for (int round = 0; round < 5; ++round) {
        QList<TextRegion> shuffled = regions;
        for (qsizetype i = shuffled.size() - 1; i > 0; --i)
            shuffled.swapItemsAt(i, random.bounded(int(i + 1)));
        EXPECT_EQ(texts(ReadingOrder::sorted(shuffled)), texts(reference));
    }
}
