#include "Platform/TextRecognition/LineReading.h"

#include "Platform/TextRecognition/ReadingParameters.h"
#include "Platform/TextRecognition/WordForms.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <memory>

using namespace ReadingParameters;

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

LineReading::Word LineReading::wordAt(const tesseract::ResultIterator& it)
{
    std::unique_ptr<char[]> text(it.GetUTF8Text(tesseract::RIL_WORD));
    int left = 0, top = 0, right = 0, bottom = 0;
    it.BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom);
    double letters = 100;
    tesseract::LTRResultIterator letter(it);
    do {
        letters = std::min(letters, double(letter.Confidence(tesseract::RIL_SYMBOL)));
    } while (!letter.IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) && letter.Next(tesseract::RIL_SYMBOL));
    return {QString::fromUtf8(text.get()), it.Confidence(tesseract::RIL_WORD), it.WordIsFromDictionary(), left,
            right, letters};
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
                if (it->Empty(tesseract::RIL_WORD))
                    continue;
                reading.add(wordAt(*it));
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
