#include "Platform/TextRecognition/LineReading.h"

#include "Platform/TextRecognition/ReadingParameters.h"
#include "Platform/TextRecognition/WordForms.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace ReadingParameters;

namespace {

// Whether `original`, the picture the engine was given, holds ink in the
// columns [from, to) of the word the iterator stands at, whose thresholded
// picture is `binary` (the letters its unset pixels where `turned`): pixels
// nearer the shade of the word's letters than that of its ground, at least
// as many as a thin upright letter has.
bool inkedBetween(const tesseract::ResultIterator& it, Pix* original, Pix* binary, bool turned, int from, int to)
{
    int left = 0, top = 0;
    Pix* piece = it.GetImage(tesseract::RIL_WORD, 0, original, &left, &top);
    if (!piece)
        return false;
    Pix* gray = pixConvertTo8(piece, 0);
    pixDestroy(&piece);
    if (!gray)
        return false;
    const int width = int(pixGetWidth(binary)), height = int(pixGetHeight(binary));
    bool inked = false;
    if (int(pixGetWidth(gray)) == width && int(pixGetHeight(gray)) == height) {
        const l_uint32* bits = pixGetData(binary);
        const l_uint32* shades = pixGetData(gray);
        const int bitsPerLine = int(pixGetWpl(binary)), shadesPerLine = int(pixGetWpl(gray));
        double sums[2] = {0, 0};
        int counts[2] = {0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int letter = (GET_DATA_BIT(bits + y * bitsPerLine, x) != 0) != turned ? 1 : 0;
                sums[letter] += GET_DATA_BYTE(shades + y * shadesPerLine, x);
                ++counts[letter];
            }
        if (counts[0] > 0 && counts[1] > 0) {
            const double ground = sums[0] / counts[0], ink = sums[1] / counts[1];
            int near = 0;
            for (int y = 0; y < height; ++y)
                for (int x = std::max(0, from); x < std::min(width, to); ++x) {
                    const double shade = GET_DATA_BYTE(shades + y * shadesPerLine, x);
                    near += std::abs(shade - ink) < std::abs(shade - ground) ? 1 : 0;
                }
            inked = near >= std::max(3, height / 4);
        }
    }
    pixDestroy(&gray);
    return inked;
}

}  // namespace

bool LineReading::mayBeMisreadAccents(const QString& word, bool inWordList)
{
    qsizetype first = 0, last = word.size();
    while (first < last && !word[first].isLetter())
        ++first;
    while (last > first && !word[last - 1].isLetter())
        --last;
    if (first == last)
        return false;
    bool beyondAscii = false;
    // Letters joined by hyphens where no part has a vowel ("rw-r--r",
    // "drwxr-xr-x": a file's mode in a listing) are no word of any
    // language: each part of a word joined by hyphens has one ("re-read",
    // "e-mail", "x-ray"), where a letter beyond ASCII stands for any.
    bool hyphenated = false, vowel = false;
    for (qsizetype i = first; i < last; ++i) {
        const QChar c = word[i];
        if (!c.isLetter() && c != u'\'' && c != u'\u2019' && c != u'-')
            return false;
        beyondAscii = beyondAscii || c.unicode() > 127;
        hyphenated = hyphenated || c == u'-';
        vowel = vowel || c.unicode() > 127 || QStringLiteral("aeiouyAEIOUY").contains(c);
    }
    if (hyphenated && !vowel)
        return false;
    return beyondAscii || !inWordList;
}

void LineReading::add(const Word& word)
{
    const qsizetype before = wordList.size();
    wordList.append(word);
    mean = (mean * double(before) + word.confidence) / double(before + 1);
    weakest = std::min(weakest, word.confidence);
    if (!mayBeMisreadAccents(word.text, false))
        return;  // a number, a date, an address: no word of any language
    ++letterWords;
    wordsInList += word.inWordList ? 1 : 0;
    const bool other = mayBeMisreadAccents(word.text, word.inWordList);
    foreign = foreign || other;
    doubtful = doubtful || (other && word.confidence < doubtfulWordConfidence);
    accented = accented || WordForms::hasAccentedLetter(word.text);
}

QList<LineReading::WordGroup> LineReading::wordGroups(const QList<Word>& first, const QList<Word>& other)
{
    QList<WordGroup> groups;
    // As many words: word by word, in order. Where the words stand is only a
    // guide: the engine places a word's box now and then over its neighbours.
    if (first.size() == other.size()) {
        for (qsizetype i = 0; i < first.size(); ++i)
            groups.append({i, i + 1, i, i + 1});
        return groups;
    }
    const auto over = [](const Word& a, const Word& b) {
        const int common = std::min(a.right, b.right) - std::max(a.left, b.left);
        return common > 0 && 2 * common >= std::min(a.right - a.left, b.right - b.left);
    };
    qsizetype i = 0, j = 0;
    while (i < first.size() || j < other.size()) {
        WordGroup group{i, i, j, j};
        if (i < first.size() && j < other.size() && over(first[i], other[j])) {
            group.firstEnd = ++i;
            group.otherEnd = ++j;
            // Grow the group while the next word of either reading lies over
            // the last of the other's in it.
            for (bool grew = true; grew;) {
                grew = false;
                if (i < first.size() && over(first[i], other[group.otherEnd - 1])) {
                    group.firstEnd = ++i;
                    grew = true;
                }
                if (j < other.size() && over(other[j], first[group.firstEnd - 1])) {
                    group.otherEnd = ++j;
                    grew = true;
                }
            }
        } else if (j >= other.size() || (i < first.size() && first[i].left <= other[j].left)) {
            group.firstEnd = ++i;
        } else {
            group.otherEnd = ++j;
        }
        groups.append(group);
    }
    return groups;
}

LineReading LineReading::withOtherWords(const LineReading& first, const LineReading& other,
                                                                         bool otherLanguage)
{
    LineReading merged;
    QStringList words;
    const auto take = [&](const LineReading::Word& word) {
        merged.add(word);
        words.append(word.text);
    };
    for (const WordGroup& group : wordGroups(first.wordList, other.wordList)) {
        const qsizetype mineCount = group.firstEnd - group.firstBegin, theirCount = group.otherEnd - group.otherBegin;
        if (mineCount == 0)
            continue;  // a speck the first model saw nothing in
        if (mineCount == 1 && theirCount == 1) {
            const LineReading::Word& mine = first.wordList[group.firstBegin];
            const LineReading::Word& theirs = other.wordList[group.otherBegin];
            // Its word has accents the first model has no letters for, or the
            // first model's is no word of its own; or it reads a word of
            // letters where the first model read something else ("0" for "o")
            // less surely; or, on a line of another language, it reads the
            // word far surer, or as the same word with its accents.
            const bool accents = WordForms::hasAccentedLetter(theirs.text);
            const bool taken = ((accents || mayBeMisreadAccents(mine.text, mine.inWordList))
                                && theirs.confidence >= mine.confidence - otherWordSlack)
                || (!mayBeMisreadAccents(mine.text, false) && mayBeMisreadAccents(theirs.text, false)
                    && theirs.confidence > mine.confidence)
                || (otherLanguage && theirs.confidence >= mine.confidence + otherWordLead)
                || (otherLanguage && accents && theirs.confidence >= accentedWordLeastConfidence
                    && WordForms::withoutAccents(theirs.text) == WordForms::withoutAccents(mine.text));
            take(taken ? theirs : mine);
            continue;
        }
        // One model read as one word what the other read as several ("Vises"
        // for "Vi ses", "fiskpå" for "fisk på"), or saw nothing there: the
        // surer of the two on average is kept.
        const auto meanOf = [](const QList<LineReading::Word>& list, qsizetype begin, qsizetype end) {
            double sum = 0;
            for (qsizetype k = begin; k < end; ++k)
                sum += list[k].confidence;
            return end > begin ? sum / double(end - begin) : -1.0;
        };
        const bool theirsSurer = meanOf(other.wordList, group.otherBegin, group.otherEnd)
            > meanOf(first.wordList, group.firstBegin, group.firstEnd);
        const QList<LineReading::Word>& from = theirsSurer ? other.wordList : first.wordList;
        for (qsizetype k = theirsSurer ? group.otherBegin : group.firstBegin,
                       end = theirsSurer ? group.otherEnd : group.firstEnd;
             k < end; ++k)
            take(from[k]);
    }
    merged.text = words.join(u' ');
    return merged;
}

QList<LineReading::Word> LineReading::wordsAt(const tesseract::ResultIterator& it, Pix* original)
{
    std::unique_ptr<char[]> text(it.GetUTF8Text(tesseract::RIL_WORD));
    int left = 0, top = 0, right = 0, bottom = 0;
    it.BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom);
    Word whole{QString::fromUtf8(text.get()), it.Confidence(tesseract::RIL_WORD), it.WordIsFromDictionary(), left,
               right, 100};
    struct Letter {
        QString text;
        double confidence;
        double middle;
    };
    QList<Letter> letters;
    tesseract::LTRResultIterator letter(it);
    do {
        std::unique_ptr<char[]> symbol(letter.GetUTF8Text(tesseract::RIL_SYMBOL));
        const double confidence = letter.Confidence(tesseract::RIL_SYMBOL);
        whole.letters = std::min(whole.letters, confidence);
        int l = 0, t = 0, r = 0, b = 0;
        const bool placed = letter.BoundingBox(tesseract::RIL_SYMBOL, &l, &t, &r, &b);
        letters.append({QString::fromUtf8(symbol.get()), confidence,
                        placed ? (l + r) / 2.0 : letters.isEmpty() ? double(left) : letters.last().middle});
    } while (!letter.IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) && letter.Next(tesseract::RIL_SYMBOL));
    if (letters.size() < 2)
        return {whole};

    // The runs of the word's ink, told apart by the blank columns of its
    // thresholded picture; the engine's boxes of its letters are no guide
    // there, as it stretches them over the gaps between.
    QList<std::pair<int, int>> runs;  // [first, last] columns, in the picture's pixels
    if (Pix* pix = it.GetBinaryImage(tesseract::RIL_WORD)) {
        const int width = int(pixGetWidth(pix)), height = int(pixGetHeight(pix)), wpl = int(pixGetWpl(pix));
        const l_uint32* data = pixGetData(pix);
        std::vector<int> ink(std::size_t(std::max(0, width)), 0);
        int set = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int bit = GET_DATA_BIT(data + y * wpl, x) ? 1 : 0;
                ink[std::size_t(x)] += bit;
                set += bit;
            }
        // Light letters on a dark ground are the pixels left unset.
        const bool turned = 2 * set > width * height;
        const int apart = int(std::ceil(lettersApart * std::max(1, height)));
        const double toPicture = width > 0 ? double(right - left) / width : 1;
        QList<std::pair<int, int>> columns;  // the same runs, in the word's columns
        int blank = 0;
        for (int x = 0; x < width; ++x) {
            const bool inked = turned ? ink[std::size_t(x)] < height : ink[std::size_t(x)] > 0;
            if (!inked) {
                ++blank;
                continue;
            }
            const int at = left + int(std::lround(x * toPicture));
            if (runs.isEmpty() || blank >= apart) {
                runs.append({at, at});
                columns.append({x, x});
            }
            runs.last().second = at;
            columns.last().second = x;
            blank = 0;
        }
        // A letter the engine read in a gap, over ink of the picture it was
        // given, is a thin one it wiped as a rule ("08/1 6/26"); a bar read
        // there is the rule.
        const auto letterIn = [&](const std::pair<int, int>& before, const std::pair<int, int>& after) {
            return std::any_of(letters.cbegin(), letters.cend(), [&](const Letter& letter) {
                return letter.middle > before.second && letter.middle < after.first
                    && std::any_of(letter.text.cbegin(), letter.text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
            });
        };
        if (runs.size() > 1 && original)
            for (qsizetype k = runs.size() - 1; k > 0; --k)
                if (letterIn(runs[k - 1], runs[k])
                    && inkedBetween(it, original, pix, turned, columns[k - 1].second + 1, columns[k].first)) {
                    runs[k - 1].second = runs[k].second;
                    runs.removeAt(k);
                }
        pixDestroy(&pix);
    }
    if (runs.size() < 2)
        return {whole};

    // Which run each letter is of. One letter to a run where there are as
    // many of each; where there are more letters, each goes with the run it
    // stands nearest, in order. Where there are more runs, the engine's box
    // of the word ran on over the ink of the words after it, and so did the
    // boxes of its last letters: the runs take the letters in order, as
    // many as each is wide for, the narrowest run being one.
    QList<qsizetype> runOf(letters.size(), 0);
    if (letters.size() == runs.size()) {
        for (qsizetype i = 0; i < letters.size(); ++i)
            runOf[i] = i;
    } else if (letters.size() > runs.size()) {
        for (qsizetype i = 0; i < letters.size(); ++i) {
            qsizetype nearest = 0;
            double distance = -1;
            for (qsizetype k = 0; k < runs.size(); ++k) {
                const double d = letters[i].middle < runs[k].first ? runs[k].first - letters[i].middle
                    : letters[i].middle > runs[k].second           ? letters[i].middle - runs[k].second
                                                                   : 0;
                if (distance < 0 || d < distance) {
                    distance = d;
                    nearest = k;
                }
            }
            runOf[i] = std::max(nearest, i > 0 ? runOf[i - 1] : 0);
        }
    } else {
        int narrowest = runs.front().second - runs.front().first + 1;
        for (const std::pair<int, int>& run : std::as_const(runs))
            narrowest = std::min(narrowest, run.second - run.first + 1);
        qsizetype i = 0;
        for (qsizetype k = 0; k < runs.size() && i < letters.size(); ++k) {
            const long wide = std::max(1L, std::lround(double(runs[k].second - runs[k].first + 1) / narrowest));
            for (long n = 0; n < wide && i < letters.size(); ++n)
                runOf[i++] = k;
        }
        for (; i < letters.size(); ++i)
            runOf[i] = runs.size() - 1;
    }
    if (runOf.front() == runOf.back())
        return {whole};

    // Each part is as sure as the engine was of the word; none is a word of
    // its word list by itself.
    QList<Word> parts;
    for (qsizetype i = 0; i < letters.size(); ++i) {
        if (i == 0 || runOf[i] != runOf[i - 1]) {
            const std::pair<int, int>& run = runs[runOf[i]];
            parts.append({QString(), whole.confidence, false, std::max(left, run.first), right, 100});
        }
        parts.last().right = std::min(right, runs[runOf[i]].second + 1);
        parts.last().text += letters[i].text;
        parts.last().letters = std::min(parts.last().letters, letters[i].confidence);
    }
    // Characters that stand apart as words of their own are each one
    // character, or a number ("10 11 12"). A word of the engine's word list
    // cut into single letters ("s e s a m e"), or one the engine read surely
    // whose parts are pieces of it ("t o as t ed" of "toasted"), is one word
    // drawn with wide spaces between its letters. A word of the list the
    // engine was not sure of, cut into longer pieces, ran over the words
    // beside it, and its pieces are what stands there.
    const auto standsAlone = [](const QString& part) {
        return part.size() == 1
            || std::all_of(part.cbegin(), part.cend(), [](QChar c) { return c.isDigit() || !c.isLetter(); });
    };
    const bool apart = std::all_of(parts.cbegin(), parts.cend(), [&](const Word& part) { return standsAlone(part.text); });
    const bool lettersApart = std::all_of(parts.cbegin(), parts.cend(), [](const Word& part) { return part.text.size() == 1; });
    if ((whole.inWordList && lettersApart) || (whole.confidence >= sureWordConfidence && !apart))
        return {whole};
    return parts;
}

void LineReading::addWordsAt(const tesseract::ResultIterator& it, Pix* original)
{
    const QList<Word> words = wordsAt(it, original);
    for (const Word& word : words)
        add(word);
    // Where a word of the engine's was cut in two, the line is its words.
    cut = cut || words.size() > 1;
    if (cut)
        text = textOf(wordList);
}

QString LineReading::textOf(const QList<Word>& words)
{
    QStringList texts;
    for (const Word& word : words)
        texts << word.text;
    return texts.join(u' ');
}

double LineReading::asSureAsItsLetters(const QList<Word>& words)
{
    if (words.isEmpty())
        return -1;
    double sum = 0;
    for (qsizetype begin = 0, end = 0; begin < words.size(); begin = end) {
        const double score = words[begin].confidence;
        bool lettersSure = true;
        for (end = begin; end < words.size() && words[end].confidence == score; ++end)
            lettersSure = lettersSure && words[end].letters >= sureWordConfidence;
        const bool cut = end - begin > 1 && score < sureWordConfidence && lettersSure;
        for (qsizetype k = begin; k < end; ++k)
            sum += cut ? std::max(words[k].confidence, words[k].letters) : words[k].confidence;
    }
    return sum / double(words.size());
}

LineReading LineReading::readLine(tesseract::TessBaseAPI& api, const QImage& picture,
                                                                   const QRect& area, bool adaptive)
{
    LineReading reading;
    api.SetImage(picture.constBits(), picture.width(), picture.height(), 1, static_cast<int>(picture.bytesPerLine()));
    api.SetSourceResolution(screenResolution);
    api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    if (area != picture.rect())
        api.SetRectangle(area.x(), area.y(), area.width(), area.height());
    // Tesseract's own thresholding is Otsu's over the whole picture; Sauvola's
    // follows the ground from place to place.
    if (adaptive)
        api.SetVariable("thresholding_method", "2");
    if (api.Recognize(nullptr) == 0) {
        std::unique_ptr<char[]> utf8(api.GetUTF8Text());
        reading.text = QString::fromUtf8(utf8.get()).simplified();
        std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
        if (it) {
            do {
                if (!it->Empty(tesseract::RIL_WORD))
                    reading.addWordsAt(*it);
            } while (it->Next(tesseract::RIL_WORD));
        }
    }
    if (adaptive)
        api.SetVariable("thresholding_method", "0");
    api.Clear();
    return reading;
}

bool LineReading::keepsSureWords(const LineReading& first, const LineReading& other)
{
    for (const LineReading::Word& mine : first.wordList) {
        if (mine.confidence < sureWordConfidence || WordForms::hasAccentedLetter(mine.text))
            continue;
        const bool kept = std::any_of(other.wordList.cbegin(), other.wordList.cend(), [&](const LineReading::Word& theirs) {
            const int common = std::min(mine.right, theirs.right) - std::max(mine.left, theirs.left);
            return common > 0 && (theirs.text == mine.text || WordForms::hasAccentedLetter(theirs.text));
        });
        if (!kept)
            return false;
    }
    return true;
}
