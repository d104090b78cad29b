#include "Platform/TextRecognition/RegionLayout.h"

#include "Platform/TextRecognition/LineGeometry.h"
#include "Platform/TextRecognition/ReadingMerge.h"
#include "Platform/TextRecognition/WordForms.h"

#include <algorithm>

namespace RegionLayout {

namespace {

// How far, in the heights of its line, a region of one line stands from the
// lines beside it on its row and is still one line with them: a table's
// cells stand a few letters apart, a page's columns further.
constexpr int oneRowReach = 8;
// Between two lines of its row, as far as a wide table's cells stand apart.
constexpr int betweenReach = 30;

bool centredIn(int from, int to, const QRect& box, bool vertical)
{
    const int middle = (from + to) / 2;
    return vertical ? middle >= box.top() && middle <= box.bottom() : middle >= box.left() && middle <= box.right();
}

// Whether `words` (a region's reading of a line) hold `sure`, a word read
// surely there by the picture's reading: the same word, or the same letters
// read as words side by side ("budget." and "ods" for "budget.ods").
bool holds(const QList<LineReading::Word>& words, const LineReading::Word& sure)
{
    const QString wanted = WordForms::bare(sure.text);
    for (qsizetype first = 0; first < words.size(); ++first) {
        QString joined;
        for (qsizetype last = first; last < std::min(words.size(), first + 3); ++last) {
            joined += words[last].text;
            if (WordForms::bare(joined) == wanted)
                return true;
        }
    }
    return false;
}

// Whether `word`, beside `region`, is its edge read as a mark: a bar or a
// bracket (no letter, no digit) read unsurely, over the few pixels where the
// region's ground meets the one around it.
bool edgeOf(const LineReading::Word& word, const QRect& region)
{
    constexpr int edge = 6;
    const bool mark = std::none_of(word.text.cbegin(), word.text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    const auto overlaps = [&](int from, int to) { return word.right > from && word.left < to; };
    return mark && !ReadingMerge::isSureWord(word.text, word.confidence)
        && (overlaps(region.left() - edge, region.left() + edge) || overlaps(region.right() - edge, region.right() + edge));
}

// Whether `word`, read surely by the picture's reading at an end of `line`,
// is a letter or two of a word it saw in part where it began or stopped
// inside it ("n in inventory" of "for item in inventory"): a longer word of
// `theirs`, which runs on past that end, stands over it.
bool pieceOf(const LineReading::Word& word, const Line& line, const QList<LineReading::Word>& theirs)
{
    if (line.words.isEmpty() || WordForms::bare(word.text).size() > 2 || theirs.isEmpty())
        return false;
    const bool first = word.left == line.words.first().left, last = word.right == line.words.last().right;
    const bool shortAtStart = first && theirs.first().left < word.left - 2 * (word.right - word.left);
    const bool shortAtEnd = last && theirs.last().right > word.right + 2 * (word.right - word.left);
    if (!shortAtStart && !shortAtEnd)
        return false;
    return std::any_of(theirs.cbegin(), theirs.cend(), [&](const LineReading::Word& other) {
        return std::min(other.right, word.right) > std::max(other.left, word.left)
            && WordForms::bare(other.text).size() > WordForms::bare(word.text).size();
    });
}

Line lineOf(QList<LineReading::Word> words, const QRect& rows, const QSize& size)
{
    std::stable_sort(words.begin(), words.end(),
                     [](const LineReading::Word& a, const LineReading::Word& b) { return a.left < b.left; });
    Line line;
    line.words = words;
    QStringList texts;
    double sum = 0;
    int left = rows.right(), right = rows.left();
    for (const LineReading::Word& word : std::as_const(words)) {
        texts << word.text;
        sum += word.confidence;
        left = std::min(left, word.left);
        right = std::max(right, word.right);
    }
    line.box = QRect(QPoint(left, rows.top()), QPoint(std::max(left, right - 1), rows.bottom()));
    line.line = {texts.join(u' '), fractionBox(line.box, size), words.isEmpty() ? 0 : sum / double(words.size())};
    return line;
}

}  // namespace

QRectF fractionBox(const QRect& box, const QSize& size)
{
    return QRectF(double(box.x()) / size.width(), double(size.height() - box.y() - box.height()) / size.height(),
                  double(box.width()) / size.width(), double(box.height()) / size.height());
}

QRect pixelBox(const QRectF& box, const QSize& size)
{
    const double x = box.x() * size.width(), w = box.width() * size.width();
    const double h = box.height() * size.height();
    const double y = (1.0 - box.y()) * size.height() - h;
    return QRect(int(x + 0.5), int(y + 0.5), int(w + 0.5), int(h + 0.5));
}

QList<Line> laidTogether(QList<Line> page, const QList<Region>& regions, const QSize& size)
{
    for (const Region& region : regions) {
        const QRect& inside = region.box;
        // The picture's lines that stand in the region, in part or whole,
        // and which of their words do.
        QList<qsizetype> touched;
        QList<QList<LineReading::Word>> in, out;
        for (qsizetype i = 0; i < page.size(); ++i) {
            const Line& line = page[i];
            if (!centredIn(line.box.top(), line.box.bottom(), inside, true))
                continue;
            // A line that runs across the region is one with the region's
            // line on its row, whether or not it read anything inside it.
            const bool across = line.box.left() < inside.left() && line.box.right() > inside.right();
            if (!line.box.intersects(inside) && !across)
                continue;
            QList<LineReading::Word> wordsIn, wordsOut;
            if (line.words.isEmpty()) {
                LineReading::Word whole{line.line.text, line.line.confidence, false, line.box.left(),
                                        line.box.right() + 1, line.line.confidence};
                (centredIn(line.box.left(), line.box.right(), inside, false) ? wordsIn : wordsOut).append(whole);
            } else {
                for (const LineReading::Word& word : line.words)
                    (centredIn(word.left, word.right, inside, false) || edgeOf(word, inside) ? wordsIn : wordsOut)
                        .append(word);
            }
            if (wordsIn.isEmpty() && !across)
                continue;
            touched.append(i);
            in.append(wordsIn);
            out.append(wordsOut);
        }
        // Each of the region's lines takes the place of the words inside of
        // the line of the picture's reading on its row that it overlaps
        // most; one each.
        QList<qsizetype> takenBy(touched.size(), -1);
        QList<bool> placed(region.lines.size(), false);
        for (qsizetype r = 0; r < region.lines.size(); ++r) {
            const QRect& box = region.lines[r].box;
            qsizetype best = -1;
            int bestOverlap = 0;
            for (qsizetype t = 0; t < touched.size(); ++t) {
                const QRect& other = page[touched[t]].box;
                if (takenBy[t] >= 0 || !LineGeometry::sameRow(box, other))
                    continue;
                const int overlap = std::min(box.right(), other.right()) - std::max(box.left(), other.left());
                if (overlap > bestOverlap) {
                    bestOverlap = overlap;
                    best = t;
                }
            }
            if (best >= 0) {
                takenBy[best] = r;
                placed[r] = true;
            }
        }
        QList<qsizetype> gone;
        for (qsizetype t = 0; t < touched.size(); ++t) {
            QList<LineReading::Word> words = out[t];
            QList<LineReading::Word> theirs;
            QRect rows = page[touched[t]].box;
            if (takenBy[t] >= 0) {
                theirs = region.lines[takenBy[t]].words;
                rows |= region.lines[takenBy[t]].box;
            }
            // What the picture's reading read surely inside stays where the
            // region's reading does not hold it; the region's words over it
            // give way.
            const Line& was = page[touched[t]];
            for (const LineReading::Word& word : std::as_const(in[t])) {
                if (!ReadingMerge::isSureWord(word.text, word.confidence) || holds(theirs, word)
                    || pieceOf(word, was, theirs))
                    continue;
                theirs.removeIf([&](const LineReading::Word& other) {
                    return std::min(other.right, word.right) > std::max(other.left, word.left);
                });
                words.append(word);
            }
            words += theirs;
            if (words.isEmpty()) {
                gone.append(touched[t]);
                continue;
            }
            if (takenBy[t] < 0 && out[t].size() + in[t].size() == words.size())
                continue;  // nothing changed
            page[touched[t]] = lineOf(words, rows, size);
        }
        std::sort(gone.begin(), gone.end(), std::greater<>());
        for (const qsizetype i : std::as_const(gone))
            page.removeAt(i);
        // The one line of a region of one line (a badge, a button, a cell)
        // is one with the lines beside it on its row, as a table's row is.
        if (region.lines.size() == 1 && !placed.front()) {
            const Line& line = region.lines.front();
            QList<qsizetype> beside;
            QList<int> gaps;
            for (const bool before : {true, false}) {
                qsizetype nearest = -1;
                int gap = betweenReach * line.box.height();
                for (qsizetype i = 0; i < page.size(); ++i) {
                    const QRect& other = page[i].box;
                    if (!LineGeometry::sameRow(other, line.box))
                        continue;
                    const int apart = before ? line.box.left() - other.right() : other.left() - line.box.right();
                    if (apart >= 0 && apart <= gap) {
                        gap = apart;
                        nearest = i;
                    }
                }
                if (nearest >= 0) {
                    beside.append(nearest);
                    gaps.append(gap);
                }
            }
            // Between two lines of its row it is one with them; beside one
            // only, where it stands close to it.
            if (beside.size() == 1 && gaps.front() > oneRowReach * line.box.height())
                beside.clear();
            if (!beside.isEmpty()) {
                QList<LineReading::Word> words = line.words;
                QRect rows = line.box;
                for (const qsizetype i : std::as_const(beside)) {
                    words += page[i].words.isEmpty()
                        ? QList<LineReading::Word>{{page[i].line.text, page[i].line.confidence, false, page[i].box.left(),
                                                    page[i].box.right() + 1, page[i].line.confidence}}
                        : page[i].words;
                    rows |= page[i].box;
                }
                const qsizetype at = *std::min_element(beside.cbegin(), beside.cend());
                page[at] = lineOf(words, rows, size);
                if (beside.size() > 1)
                    page.removeAt(std::max(beside.front(), beside.back()));
                placed.front() = true;
            }
        }
        // Lines only the region's reading read go where they stand: after
        // the last line that begins above them.
        for (qsizetype r = 0; r < region.lines.size(); ++r) {
            if (placed[r])
                continue;
            const Line& line = region.lines[r];
            qsizetype at = page.size();
            while (at > 0 && page[at - 1].box.top() > line.box.top())
                --at;
            Line added = line;
            added.line.boundingBox = fractionBox(line.box, size);
            page.insert(at, added);
        }
    }
    return page;
}

}  // namespace RegionLayout
