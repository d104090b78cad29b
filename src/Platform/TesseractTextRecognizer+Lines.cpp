// Lines in doubt: read again from the picture as it was, each line told from
// its own ground, and the surest reading kept.
#include "Platform/TesseractTextRecognizer.h"
#include "Platform/TextRecognition/LineGeometry.h"
#include "Platform/TextRecognition/PictureCleanUp.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QMap>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

using namespace ReadingParameters;

namespace {

QRect pixelBox(const QRectF& box, const QSize& size)
{
    const double x = box.x() * size.width(), w = box.width() * size.width();
    const double h = box.height() * size.height();
    const double y = (1.0 - box.y()) * size.height() - h;
    return QRect(int(x + 0.5), int(y + 0.5), int(w + 0.5), int(h + 0.5));
}

QRectF normalisedBox(const QRect& box, const QSize& size)
{
    return QRectF(double(box.x()) / size.width(), double(size.height() - box.y() - box.height()) / size.height(),
                  double(box.width()) / size.width(), double(box.height()) / size.height());
}

int percentile(const std::array<int, 256>& histogram, int total, int percent)
{
    int seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += histogram[std::size_t(v)];
        if (seen * 100 >= total * percent)
            return v;
    }
    return 255;
}

// Whether the ink of `crop`, a line's box, is lighter than its ground: the
// ground is most of the box, the ink the far tail of its shades.
bool hasLightInk(const QImage& crop)
{
    std::array<int, 256> histogram{};
    for (int y = 0; y < crop.height(); ++y)
        for (int x = 0; x < crop.width(); ++x)
            ++histogram[crop.constScanLine(y)[x]];
    const int total = crop.width() * crop.height();
    const int low = percentile(histogram, total, 3), middle = percentile(histogram, total, 50),
              high = percentile(histogram, total, 97);
    return high - middle > middle - low;
}

// `crop` with its ink dark on a light ground, turned where it was drawn
// light on dark.
QImage withDarkInk(const QImage& crop)
{
    if (!hasLightInk(crop))
        return crop;
    QImage turned = crop;
    turned.invertPixels();
    return turned;
}

// `crop` dark on light whichever way round its line was drawn, its ground
// evened out along the line (a gradient, a highlight, a button), and its
// levels stretched so the ink is black and the ground white.
QImage contrastStretched(const QImage& crop)
{
    const int width = crop.width(), height = crop.height();
    const int total = width * height;
    const bool lightInk = hasLightInk(crop);
    QImage out(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        const uchar* in = crop.constScanLine(y);
        uchar* line = out.scanLine(y);
        for (int x = 0; x < width; ++x)
            line[x] = lightInk ? uchar(255 - in[x]) : in[x];
    }
    // The ground of each column: the lightest of its pixels, smoothed along
    // the line over about a letter's height.
    std::vector<int> column(std::size_t(width), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            column[std::size_t(x)] = std::max<int>(column[std::size_t(x)], out.constScanLine(y)[x]);
    const int reach = std::max(2, height / 2);
    std::vector<int> ground(std::size_t(width), 1);
    for (int x = 0; x < width; ++x) {
        int sum = 0, count = 0;
        for (int k = std::max(0, x - reach); k <= std::min(width - 1, x + reach); ++k, ++count)
            sum += column[std::size_t(k)];
        ground[std::size_t(x)] = std::max(1, sum / count);
    }
    // Ink at its darkest: the darkest few pixels after evening.
    std::array<int, 256> evened{};
    for (int y = 0; y < height; ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            line[x] = uchar(std::min(255, line[x] * 255 / ground[std::size_t(x)]));
            ++evened[line[x]];
        }
    }
    const int ink = percentile(evened, total, 2);
    const int span = std::max(16, 255 - ink);
    for (int y = 0; y < height; ++y) {
        uchar* line = out.scanLine(y);
        for (int x = 0; x < width; ++x)
            line[x] = uchar(std::clamp((line[x] - ink) * 255 / span, 0, 255));
    }
    return out;
}

// Whether the ground of `crop`, a line's box, changes along the line (a
// gradient, a highlight, a button's edge): the ground of a column is its
// pixel farthest from the ink, and those of most columns lie further apart
// than the shades of an even ground do.
bool groundChangesAlong(const QImage& crop)
{
    const int width = crop.width(), height = crop.height();
    const bool lightInk = hasLightInk(crop);
    std::array<int, 256> grounds{};
    for (int x = 0; x < width; ++x) {
        int ground = crop.constScanLine(0)[x];
        for (int y = 1; y < height; ++y) {
            const int shade = crop.constScanLine(y)[x];
            ground = lightInk ? std::min(ground, shade) : std::max(ground, shade);
        }
        ++grounds[std::size_t(ground)];
    }
    return percentile(grounds, width, 95) - percentile(grounds, width, 5) > evenGroundSpread;
}

// `picture` in a border of `margin` pixels of `fill`.
QImage framed(const QImage& picture, int margin, uchar fill)
{
    QImage out(picture.width() + 2 * margin, picture.height() + 2 * margin, QImage::Format_Grayscale8);
    out.fill(fill);
    for (int y = 0; y < picture.height(); ++y)
        std::copy_n(picture.constScanLine(y), picture.width(), out.scanLine(y + margin) + margin);
    return out;
}

uchar medianOf(const QImage& gray)
{
    std::array<int, 256> histogram{};
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x)
            ++histogram[gray.constScanLine(y)[x]];
    return uchar(percentile(histogram, gray.width() * gray.height(), 50));
}

// The boxes that stand on one row close beside each other, by index, in
// groups: a box joins a group when it shares half its height with one of the
// group's, is of a like height (a box of two lines is no part of either)
// and the gap between them is under two line heights.
QList<QList<qsizetype>> rowsOf(const QList<QRect>& boxes)
{
    std::vector<qsizetype> group(std::size_t(boxes.size()));
    for (qsizetype i = 0; i < boxes.size(); ++i)
        group[std::size_t(i)] = i;
    const auto root = [&](qsizetype i) {
        while (group[std::size_t(i)] != i)
            i = group[std::size_t(i)];
        return i;
    };
    for (qsizetype i = 0; i < boxes.size(); ++i)
        for (qsizetype j = i + 1; j < boxes.size(); ++j) {
            const QRect& a = boxes[i];
            const QRect& b = boxes[j];
            const int gap = std::max(a.left(), b.left()) - std::min(a.right(), b.right());
            const int low = std::min(a.height(), b.height()), high = std::max(a.height(), b.height());
            if (LineGeometry::sameRow(a, b) && gap < 2 * high && high * 2 <= low * 3)
                group[std::size_t(root(j))] = root(i);
        }
    QMap<qsizetype, QList<qsizetype>> rows;
    for (qsizetype i = 0; i < boxes.size(); ++i)
        rows[root(i)].append(i);
    return rows.values();
}

}  // namespace


QList<TesseractTextRecognizer::LineInDoubt> TesseractTextRecognizer::linesInDoubt(const QList<RecognizedLine>& lines,
                                                                                const QList<QRect>& otherLines,
                                                                                const QImage& cleaned,
                                                                                const QImage& original)
{
    const QSize size = original.size();
    QList<LineInDoubt> doubts;
    QList<QRect> boxes;
    for (const RecognizedLine& line : lines)
        boxes.append(pixelBox(line.boundingBox, size));
    // The clean-up that lets the layout see text on a textured ground also
    // wears its letters: a line read from a cleaned part is read again
    // unless it was read very surely.
    const auto cleanedUnder = [&](const QRect& box) {
        const QRect inside = box.intersected(cleaned.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (cleaned.constScanLine(y)[x] != original.constScanLine(y)[x])
                    return true;
        return false;
    };
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].confidence < doubtfulLineConfidence
            || (lines[i].confidence < doubtfulCleanedLineConfidence && cleanedUnder(boxes[i])))
            doubts.append({boxes[i], {i}});
    // Parts of one line: read on one row, close beside each other. A ground
    // that changes along the line (a gradient, a card's edge) cut it apart.
    for (const QList<qsizetype>& row : rowsOf(boxes))
        if (row.size() > 1) {
            LineInDoubt whole{{}, row, true};
            for (const qsizetype i : row)
                whole.box = whole.box.united(boxes[i]);
            doubts.append(whole);
        }

    // A line the picture's layout as it was found where the cleaned one
    // found none, or only part of it: its ground fooled the clean-up. A box
    // much taller than the lines read is a block of grain, not a line.
    std::vector<int> heights;
    for (const QRect& box : std::as_const(boxes))
        heights.push_back(box.height());
    int tallest = 64;
    if (!heights.empty()) {
        std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
        tallest = std::max(24, heights[heights.size() / 2] * 5 / 2);
    }
    QList<QRect> others;
    for (const QRect& other : otherLines)
        if (other.height() >= 6 && other.height() <= tallest && other.width() >= other.height())
            others.append(other);
    for (const QList<qsizetype>& row : rowsOf(others)) {
        LineInDoubt doubt{{}, {}, true};
        for (const qsizetype k : row)
            doubt.box = doubt.box.united(others[k]);
        int covered = 0;
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            if (!LineGeometry::sameLine(boxes[i], doubt.box))
                continue;
            const QRect common = boxes[i].intersected(doubt.box);
            // A line read over two of the picture's (a card's grain joined
            // them) covers neither: it is read again with them.
            if (boxes[i].height() * 2 <= doubt.box.height() * 3)
                covered += common.width();
            doubt.replaces.append(i);
        }
        if (LineGeometry::runsAlong(covered, doubt.box))
            continue;
        // The layout of a grainy ground loses a line's first and last letters
        // into the grain: a line found only there is read a little wider,
        // up to the lines read beside it.
        if (doubt.replaces.isEmpty()) {
            const int reach = doubt.box.height() * 3;
            int left = std::max(0, doubt.box.left() - reach), right = std::min(size.width() - 1, doubt.box.right() + reach);
            for (const QRect& box : std::as_const(boxes)) {
                const int overlap = std::min(box.bottom(), doubt.box.bottom()) - std::max(box.top(), doubt.box.top());
                if (overlap <= 0)
                    continue;
                if (box.right() < doubt.box.left())
                    left = std::max(left, box.right() + 1);
                else if (box.left() > doubt.box.right())
                    right = std::min(right, box.left() - 1);
            }
            doubt.box.setLeft(left);
            doubt.box.setRight(right);
        }
        const QRect found = doubt.box;
        for (const qsizetype i : std::as_const(doubt.replaces))
            if (boxes[i].height() * 2 <= found.height() * 3)
                doubt.box = doubt.box.united(boxes[i]);
        doubts.append(doubt);
    }
    return doubts;
}

// Each line in doubt is read from the picture as it was, up to three ways: as
// it is (the engine's own global threshold, over this line only), with the
// engine's adaptive threshold, and with its contrast stretched along the
// line, the later ways only while no reading so far is sure, nor surer than
// the lines it would replace. A line found only now is read the first way
// alone: where that reads it too unsurely to be kept, it is an edge of a
// band or a panel more often than text, and its three ways were a fifth of
// the processor time on the tuning grounds, for no word. So is a line whose
// ground is even along it (a terminal's, an editor's, a table's): the later
// ways are for a ground that changes along the line, which one threshold
// cuts wrongly somewhere, and on an even one they read the same letters
// again: on a terminal's screen they were up to half the time of the lines
// read again, and without them the tuning pages and the held-out set read
// as many words in all. The surest reading replaces the lines it covers
// where it is surer than they were; a line found only now is kept when it
// reads surely enough not to be grain.
void TesseractTextRecognizer::settleDoubts(QList<ReadingMerge::ReadLine>& lines, const QList<LineInDoubt>& doubts,
                                           const QImage& original, double scale, Engines engines)
{
    if (doubts.isEmpty())
        return;
    std::vector<Reading> best(std::size_t(doubts.size()));
    // How surely the first model read each, before the further models
    // took words of theirs into it.
    std::vector<double> firstSureness(std::size_t(doubts.size()), -1);
    std::atomic<qsizetype> next{0};
    const int threads = int(std::min<qsizetype>(engines.count, doubts.size()));
    const auto work = [&](std::size_t index) {
        keepOpenMpToThisThread();
        tesseract::TessBaseAPI* api = engineLocked(engines.first + index);
        if (!api)
            return;
        for (qsizetype i = next++; i < doubts.size(); i = next++) {
            const QRect area = doubts[i].box.adjusted(-linePad, -linePad, linePad, linePad).intersected(original.rect());
            if (area.isEmpty())
                continue;
            const QImage crop = PictureCleanUp::enlarged(original.copy(area), scale);
            const QImage asIs = framed(crop, lineMargin, medianOf(crop));
            const bool oneWay = doubts[i].replaces.isEmpty() || !groundChangesAlong(crop);
            const QImage stretched = oneWay ? QImage() : framed(contrastStretched(crop), lineMargin, 255);
            // How surely a reading must read the line to be kept: surer than
            // the lines it would replace.
            double bar = 0;
            for (const qsizetype r : doubts[i].replaces)
                bar = std::max(bar, lines[r].line.confidence);
            Reading& kept = best[std::size_t(i)];
            const QImage* keptPicture = nullptr;
            for (const auto& [picture, adaptive] : {std::pair{&asIs, false}, {&asIs, true}, {&stretched, false}}) {
                Reading reading = LineReading::readLine(*api, *picture, picture->rect(), adaptive);
                if (!reading.text.isEmpty() && reading.confidence() > kept.confidence()) {
                    kept = std::move(reading);
                    keptPicture = picture;
                }
                // A line read surely one way seldom reads surer another, and
                // each way is a full reading of the line: the next way only
                // while no reading so far would take the place of the lines
                // in doubt, and never for a line found only now or on an even
                // ground.
                if (oneWay || kept.confidence() >= sureLineConfidence || kept.confidence() > bar)
                    break;
            }
            firstSureness[std::size_t(i)] = kept.confidence();
            // A line found only now that the first model reads too unsurely
            // is left out whatever the further models make of it. The
            // further models read the line's letters again, in their
            // languages, not its ground: they get its ink dark on light,
            // which the engine reads at once, where light ink on a dark
            // ground (a terminal's, a dark panel's) it first reads unsurely,
            // then again turned, and keeps the surer (its
            // `invert_threshold`). The tuning pages and the held-out set read
            // the same text either way.
            const bool mayBeKept = !doubts[i].replaces.isEmpty() || kept.confidence() >= newLineConfidence;
            if (keptPicture && mayBeKept) {
                const QImage darkInk = withDarkInk(*keptPicture);
                kept = readWithFurtherModels(darkInk, darkInk.rect(), std::move(kept));
            }
        }
    };
    std::vector<std::thread> workers;
    for (int i = 1; i < threads; ++i)
        workers.emplace_back([&, i] { work(std::size_t(i)); });
    work(0);
    for (std::thread& worker : workers)
        worker.join();

    QList<bool> gone(lines.size(), false);
    QList<std::pair<ReadingMerge::ReadLine, int>> found;  // new lines, by their top
    for (qsizetype d = 0; d < doubts.size(); ++d) {
        const Reading& reading = best[std::size_t(d)];
        const LineInDoubt& doubt = doubts[d];
        if (reading.text.isEmpty())
            continue;
        double before = 0;
        qsizetype wordsBefore = 0;
        bool anyGone = false;
        for (const qsizetype i : doubt.replaces) {
            before = std::max(before, lines[i].line.confidence);
            wordsBefore += lines[i].line.text.split(u' ', Qt::SkipEmptyParts).size();
            anyGone = anyGone || gone[i];
        }
        if (anyGone)
            continue;
        // A line the cleaned picture showed only in part loses words however
        // surely its parts were read: the whole line is kept where it reads
        // more words, as surely as a new line must.
        // Whether a line is text or grain is the first model's call: the
        // further models read a line of another language less surely than it
        // reads English, and their words take its place where it misread.
        const double sureness = firstSureness[std::size_t(d)];
        const bool surer = reading.confidence() > before;
        const bool more = reading.text.split(u' ', Qt::SkipEmptyParts).size() > wordsBefore;
        const bool kept = doubt.replaces.isEmpty() ? sureness >= newLineConfidence
            : doubt.wider ? surer || (more && reading.confidence() >= std::max(newLineConfidence, before - 10))
                                                   : surer;
        if (!kept)
            continue;
        // Its words where they stand in the picture as it was: read from
        // the line's box padded, enlarged and framed.
        const QRect area = doubt.box.adjusted(-linePad, -linePad, linePad, linePad).intersected(original.rect());
        QList<LineReading::Word> words = reading.wordList;
        for (LineReading::Word& word : words) {
            word.left = int((word.left - lineMargin) / scale + area.left());
            word.right = int((word.right - lineMargin) / scale + area.left());
        }
        ReadingMerge::ReadLine line{{reading.text, normalisedBox(doubt.box, original.size()), reading.confidence()},
                                    words, {}};
        if (doubt.replaces.size() == 1) {
            lines[doubt.replaces.front()] = line;
            continue;
        }
        for (const qsizetype i : doubt.replaces)
            gone[i] = true;
        found.append({line, doubt.box.top()});
    }
    if (found.isEmpty())
        return;
    // New lines go where they stand on the picture, between the lines read
    // before: after the last line that begins above them.
    QList<ReadingMerge::ReadLine> merged;
    QList<int> tops;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!gone[i]) {
            merged.append(lines[i]);
            tops.append(pixelBox(lines[i].line.boundingBox, original.size()).top());
        }
    // The two layouts of the picture as it was may each find a line the
    // other found too: a line is kept once, as read most surely, and a line
    // read before keeps its place.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first.line.confidence > b.first.line.confidence; });
    QList<QRect> taken;
    for (const ReadingMerge::ReadLine& line : std::as_const(merged))
        taken.append(pixelBox(line.line.boundingBox, original.size()));
    QList<std::pair<ReadingMerge::ReadLine, int>> distinct;
    for (const auto& [line, top] : std::as_const(found)) {
        const QRect box = pixelBox(line.line.boundingBox, original.size());
        const bool again = std::any_of(taken.cbegin(), taken.cend(),
                                       [&](const QRect& other) { return LineGeometry::sameLine(box, other); });
        if (again)
            continue;
        taken.append(box);
        distinct.append({line, top});
    }
    std::stable_sort(distinct.begin(), distinct.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [line, top] : std::as_const(distinct)) {
        qsizetype at = merged.size();
        while (at > 0 && tops[at - 1] > top)
            --at;
        merged.insert(at, line);
        tops.insert(at, top);
    }
    lines = merged;
}
