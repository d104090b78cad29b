#include "Platform/TextRecognition/PageLayout.h"

#include "Platform/TextRecognition/DisjointSets.h"
#include "Platform/TextRecognition/PictureShades.h"
#include "Platform/TextRecognition/ReadingParameters.h"

#include <tesseract/baseapi.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace ReadingParameters;

// The one layout pass: the text blocks in reading order, each cut at the gaps
// between its lines into strips for the threads.
QList<QRect> PageLayout::strips(tesseract::TessBaseAPI& api, const QImage& gray, int* medianLineHeight, int resolution,
                                int* lineCount, bool oneBlock)
{
    api.SetImage(gray.constBits(), gray.width(), gray.height(), gray.depth() / 8, static_cast<int>(gray.bytesPerLine()));
    if (resolution > 0)
        api.SetSourceResolution(resolution);
    api.SetPageSegMode(tesseract::PSM_AUTO);
    std::unique_ptr<tesseract::PageIterator> it(api.AnalyseLayout());
    struct Block {
        QRect box;
        QList<QRect> lines;
    };
    QList<Block> blocks;
    std::vector<int> heights;
    if (it) {
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) {
                Block block;
                int left, top, right, bottom;
                // Laying out rows, a column the layout pass took for a
                // picture (digits and colons: a listing's times) is as much
                // a part of its rows as the columns beside it.
                const bool text = PTIsTextType(it->BlockType()) || (oneBlock && it->BlockType() != tesseract::PT_NOISE);
                if (text && it->BoundingBox(tesseract::RIL_BLOCK, &left, &top, &right, &bottom))
                    block.box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
                blocks.append(block);
            }
            int left, top, right, bottom;
            if (!blocks.isEmpty() && !blocks.last().box.isNull()
                && it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) {
                blocks.last().lines.append(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
                heights.push_back(bottom - top);
            }
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api.Clear();

    *medianLineHeight = 0;
    if (!heights.empty()) {
        std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
        *medianLineHeight = heights[heights.size() / 2];
    }
    if (lineCount)
        *lineCount = int(heights.size());
    if (oneBlock) {
        // Blocks side by side with no more than a few letters between them
        // (the columns of a listing, not the columns of a page, whose gutter
        // is wider) are one, their rows of lines side by side joined into
        // one line, so that no strip is cut through a row.
        blocks.removeIf([](const Block& block) { return block.box.isNull() || block.lines.isEmpty(); });
        const int gutter = 5 * std::max(1, *medianLineHeight);
        // Ink between two blocks in the rows of their lines and nowhere else
        // is a column of the same rows the layout pass left out (a process
        // table's column of single digits), however wide the gap: a rule or
        // a picture between the columns of a page runs on between the rows.
        const auto columnBetween = [&](const Block& one, const Block& other) {
            const QRect gap(QPoint(std::min(one.box.right(), other.box.right()) + 1,
                                   std::max(one.box.top(), other.box.top())),
                            QPoint(std::max(one.box.left(), other.box.left()) - 1,
                                   std::min(one.box.bottom(), other.box.bottom())));
            if (gap.width() < 1 || gap.height() < 1)
                return false;
            const QList<QRect> inked = PictureShades::inkRows(gray, gap, *medianLineHeight);
            const auto inALine = [](const QRect& row, const QList<QRect>& lines) {
                return std::any_of(lines.cbegin(), lines.cend(), [&](const QRect& line) {
                    return row.top() >= line.top() - 2 && row.bottom() <= line.bottom() + 2;
                });
            };
            return inked.size() > 1 && std::all_of(inked.cbegin(), inked.cend(), [&](const QRect& row) {
                return inALine(row, one.lines) && inALine(row, other.lines);
            });
        };
        DisjointSets sideBySide(blocks.size());
        const auto root = [&](qsizetype b) { return sideBySide.root(b); };
        for (qsizetype a = 0; a < blocks.size(); ++a)
            for (qsizetype b = a + 1; b < blocks.size(); ++b) {
                const QRect& one = blocks[a].box;
                const QRect& other = blocks[b].box;
                const bool sameRows = one.top() <= other.bottom() && other.top() <= one.bottom();
                const int gap = std::max(one.left(), other.left()) - std::min(one.right(), other.right());
                if (sameRows && (gap <= gutter || columnBetween(blocks[a], blocks[b])))
                    sideBySide.join(a, b);
            }
        QList<Block> joined;
        for (qsizetype a = 0; a < blocks.size(); ++a) {
            if (root(a) != a)
                continue;
            Block all;
            QList<QRect> lines;
            for (qsizetype b = 0; b < blocks.size(); ++b)
                if (root(b) == a) {
                    all.box |= blocks[b].box;
                    lines += blocks[b].lines;
                }
            std::sort(lines.begin(), lines.end(), [](const QRect& x, const QRect& y) { return x.top() < y.top(); });
            for (const QRect& line : std::as_const(lines)) {
                if (!all.lines.isEmpty() && line.top() <= all.lines.last().bottom())
                    all.lines.last() |= line;
                else
                    all.lines.append(line);
            }
            // Where the columns' lines overlapped into one tall box (a
            // listing's column read as one line), its rows are told apart by
            // the blank pixel rows between them, so that the block is still
            // cut between rows into strips for every engine.
            QList<QRect> rows;
            for (const QRect& line : std::as_const(all.lines)) {
                const QList<QRect> inked = PictureShades::inkRows(gray, line, *medianLineHeight);
                rows += inked.size() > 1 ? inked : QList<QRect>{line};
            }
            all.lines = rows;
            joined.append(all);
        }
        blocks = joined;
    }
    const int perStrip = linesPerStrip;
    const QRect whole = gray.rect();
    QList<QRect> strips;
    for (const Block& block : std::as_const(blocks)) {
        if (block.box.isNull() || block.lines.isEmpty())
            continue;
        QList<QRect> lines = block.lines;
        std::sort(lines.begin(), lines.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
        const int pad = 4;
        int top = block.box.top() - pad;
        for (qsizetype first = 0; first < lines.size(); first += perStrip) {
            const qsizetype last = std::min(first + perStrip, lines.size()) - 1;
            // Cut halfway between this strip's last line and the next one.
            const int bottom = last + 1 < lines.size() ? (lines[last].bottom() + lines[last + 1].top()) / 2
                                                       : block.box.bottom() + pad;
            const QRect area = QRect(QPoint(block.box.left() - pad, top), QPoint(block.box.right() + pad, bottom))
                                   .intersected(whole);
            if (!area.isEmpty())
                strips.append(area);
            top = bottom + 1;
        }
    }
    return strips;
}

QList<QRect> PageLayout::lineBoxes(tesseract::TessBaseAPI& api, const QImage& gray, bool adaptive)
{
    api.SetImage(gray.constBits(), gray.width(), gray.height(), 1, static_cast<int>(gray.bytesPerLine()));
    api.SetSourceResolution(screenResolution);
    api.SetPageSegMode(tesseract::PSM_AUTO);
    if (adaptive)
        api.SetVariable("thresholding_method", "2");
    QList<QRect> boxes;
    std::unique_ptr<tesseract::PageIterator> it(api.AnalyseLayout());
    api.SetVariable("thresholding_method", "0");
    if (it) {
        do {
            int left, top, right, bottom;
            if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                continue;
            // The adaptive threshold takes the edge of a band of gradient
            // for a line as wide as the picture: read again, it took as
            // long as a paragraph (a sixth of the held-out article page's
            // time), for no word.
            const QRect box(QPoint(left, top), QPoint(right - 1, bottom - 1));
            if (PictureShades::holdsInk(gray, box))
                boxes.append(box);
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    it.reset();
    api.Clear();
    return boxes;
}
