#include "Platform/TextRecognition/ReadingMerge.h"

#include "Platform/TextRecognition/DisjointSets.h"
#include "Platform/TextRecognition/LineGeometry.h"
#include "Platform/TextRecognition/ReadingParameters.h"
#include "Platform/TextRecognition/WordForms.h"

#include <QMap>
#include <QRect>

#include <algorithm>
#include <utility>

using namespace ReadingParameters;

bool ReadingMerge::isSureWord(const QString& word, double confidence)
{
    // Marks alone (a bar, a dash) are no words a user reads.
    return confidence >= sureWordConfidence
        && std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

qsizetype ReadingMerge::wordCount(const QString& text)
{
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    return std::count_if(words.cbegin(), words.cend(), [](const QString& word) {
        return std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    });
}

bool ReadingMerge::stopsShort(int shortBy, double missingWidth)
{
    return shortBy > 0 && 2.0 * shortBy >= missingWidth;
}

bool ReadingMerge::keepsSureWords(const QStringList& texts, const PlainLine& plain, const QRect& plainBox,
                                  const QRect& theirBox)
{
    // The width of a letter of the plain line, on average.
    const double letterWidth = double(plainBox.width()) / double(std::max<qsizetype>(1, plain.line.text.size()));
    QStringList words;
    for (const QString& text : texts)
        for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
            words.append(WordForms::bare(word));
    QStringList plainWords;
    const QStringList plainTexts = plain.line.text.split(u' ', Qt::SkipEmptyParts);
    for (const QString& word : plainTexts)
        plainWords.append(WordForms::bare(word));
    const auto keeps = [&](const QString& sure) {
        const QString bare = WordForms::bare(sure);
        if (const auto at = std::find(words.begin(), words.end(), bare); at != words.end()) {
            words.erase(at);
            return true;
        }
        // The sure word with the plain words beside it, joined with the
        // marks between them ("budget. ods" read as "budget.ods"), is one
        // word of the other reading.
        for (qsizetype at = plainWords.indexOf(bare); at >= 0; at = plainWords.indexOf(bare, at + 1))
            for (qsizetype first = std::max<qsizetype>(0, at - 2); first <= at; ++first) {
                QString joined, withMarks;
                for (qsizetype last = first; last < std::min(plainWords.size(), at + 3); ++last) {
                    joined += plainWords[last];
                    withMarks += plainTexts[last];
                    if (last > first && last >= at
                        && (words.contains(joined) || words.contains(WordForms::bare(withMarks))))
                        return true;
                }
            }
        // A plain line that stops short (over a busy ground) may stop in the
        // middle of its last word, or start in the middle of its first: there
        // the sure word is the start, or the end, of the other reading's word
        // ("with five d" under "with five dozen"). Inside the line a word
        // stands whole, so "10" is still not kept by "100".
        // Only where the plain line stops short of the other reading's box
        // there: over the same span, "Total 10" read as "Total 100" is
        // another number, not the rest of one.
        const auto longer = [&](const auto& part, int shortBy) {
            return std::any_of(words.cbegin(), words.cend(), [&](const QString& word) {
                return word.size() > bare.size() && part(word)
                    && stopsShort(shortBy, letterWidth * double(word.size() - bare.size()));
            });
        };
        if (!plainWords.isEmpty() && plainWords.last() == bare
            && longer([&](const QString& word) { return word.startsWith(bare); }, theirBox.right() - plainBox.right()))
            return true;
        if (!plainWords.isEmpty() && plainWords.first() == bare
            && longer([&](const QString& word) { return word.endsWith(bare); }, plainBox.left() - theirBox.left()))
            return true;
        return false;
    };
    return std::all_of(plain.sureWords.cbegin(), plain.sureWords.cend(), keeps);
}

LineReading ReadingMerge::wordByWord(const PlainLine& plain, const QList<LineReading::Word>& other)
{
    const QList<LineReading::Word>& mine = plain.words;
    const auto sure = [](const LineReading::Word& word) { return isSureWord(word.text, word.confidence); };
    const auto joined = [](const QList<LineReading::Word>& words, qsizetype begin, qsizetype end) {
        QString all;
        for (qsizetype k = begin; k < end; ++k)
            all += WordForms::bare(words[k].text);
        return all;
    };
    const auto meanOf = [](const QList<LineReading::Word>& words, qsizetype begin, qsizetype end) {
        double sum = 0;
        for (qsizetype k = begin; k < end; ++k)
            sum += words[k].confidence;
        return sum / double(std::max<qsizetype>(1, end - begin));
    };
    LineReading merged;
    QStringList texts;
    const auto take = [&](const QList<LineReading::Word>& words, qsizetype begin, qsizetype end) {
        for (qsizetype k = begin; k < end; ++k) {
            merged.add(words[k]);
            texts.append(words[k].text);
        }
    };
    // Runs of words apart by more than a space, even a wide one: columns.
    qsizetype letters = 0;
    int inked = 0;
    for (const LineReading::Word& word : mine) {
        letters += word.text.size();
        inked += word.right - word.left;
    }
    const double columnGap = columnGapLetters * double(inked) / double(std::max<qsizetype>(1, letters));
    const auto startsRun = [&](qsizetype k) { return k == 0 || mine[k].left - mine[k - 1].right > columnGap; };
    const auto endsRun = [&](qsizetype k) { return k == mine.size() - 1 || mine[k + 1].left - mine[k].right > columnGap; };
    for (const LineReading::WordGroup& place : LineReading::wordGroups(mine, other)) {
        const qsizetype mineCount = place.firstEnd - place.firstBegin;
        const qsizetype theirCount = place.otherEnd - place.otherBegin;
        if (theirCount == 0) {
            // Where the other reading saw nothing, a word read as unsurely
            // as grain is grain.
            for (qsizetype k = place.firstBegin; k < place.firstEnd; ++k)
                if (mine[k].confidence >= grainConfidence)
                    take(mine, k, k + 1);
            continue;
        }
        if (mineCount == 0) {
            // Further along the line than the plain reading saw, or between
            // its words. Past its ends, words, not a mark alone, which is the
            // edge of a panel or the grain of a ground beside the line.
            const bool past = place.firstBegin == 0 || place.firstBegin == mine.size();
            bool sureEnough = true;
            for (qsizetype k = place.otherBegin; k < place.otherEnd; ++k) {
                const bool outermost = k == 0 || k == other.size() - 1;
                sureEnough = sureEnough && other[k].confidence >= newLineConfidence
                    && (!past || !outermost
                        || std::any_of(other[k].text.cbegin(), other[k].text.cend(),
                                       [](QChar c) { return c.isLetterOrNumber(); }));
            }
            if (sureEnough)
                take(other, place.otherBegin, place.otherEnd);
            continue;
        }
        // Each word of the plain reading's read surely is kept, whole: the
        // other holds it as a word of its own, or as the words of the place
        // joined ("jum ps" under "jumps"), or the plain line stops short
        // inside it, at its first or last word ("with five d" under "with
        // five dozen").
        // Where the plain line stops short inside its first or last word,
        // the other reading's word is that word whole, however much surer
        // the engine was of the part it read ("(\"total" of
        // "print(\"total"): the plain reading cut it off.
        // A letter or two read there is a piece of the word it saw in part,
        // whatever letters it took them for ("n" of "item").
        const auto cutShort = [&](qsizetype k, qsizetype o, bool atEnd) {
            const QString word = WordForms::bare(mine[k].text), theirs = WordForms::bare(other[o].text);
            const bool piece = word.size() <= 2 || (atEnd ? theirs.startsWith(word) : theirs.endsWith(word));
            if (word.isEmpty() || theirs.size() <= word.size() || !piece)
                return false;
            const double missing = double(mine[k].right - mine[k].left) / double(word.size())
                * double(theirs.size() - word.size());
            return stopsShort(atEnd ? other[o].right - mine[k].right : mine[k].left - other[o].left, missing);
        };
        // The ends of the line's runs of words count as its ends: the
        // engine may read two columns as one line (a light panel beside a
        // dark page), and cut off the first word of the second ("ake" of
        // "make").
        const auto cutOffBy = [&](qsizetype k, qsizetype o) {
            return (endsRun(k) && cutShort(k, o, true)) || (startsRun(k) && cutShort(k, o, false));
        };
        bool cutOff = false;
        for (qsizetype k = place.firstBegin; k < place.firstEnd && !cutOff; ++k)
            for (qsizetype o = place.otherBegin; o < place.otherEnd && !cutOff; ++o)
                cutOff = cutOffBy(k, o);
        const QString mineJoined = joined(mine, place.firstBegin, place.firstEnd);
        const bool sameJoined = mineJoined == joined(other, place.otherBegin, place.otherEnd);
        bool keeps = true;
        for (qsizetype k = place.firstBegin; k < place.firstEnd && keeps; ++k) {
            if (!sure(mine[k]))
                continue;
            const QString word = WordForms::bare(mine[k].text);
            bool kept = sameJoined;
            for (qsizetype o = place.otherBegin; o < place.otherEnd && !kept; ++o) {
                const QString theirs = WordForms::bare(other[o].text);
                // A longer word holds it only where the plain reading stops
                // short inside it; over the same span it is another word
                // ("10", "100").
                kept = theirs == word || cutOffBy(k, o);
            }
            keeps = kept;
        }
        // The same word with its accents, which the first model has no
        // letters for, is the word.
        const bool accentsOnly = mineCount == theirCount && sameJoined
            && std::any_of(other.cbegin() + place.otherBegin, other.cbegin() + place.otherEnd,
                           [](const LineReading::Word& word) { return WordForms::hasAccentedLetter(word.text); })
            && std::none_of(mine.cbegin() + place.firstBegin, mine.cbegin() + place.firstEnd,
                            [](const LineReading::Word& word) { return WordForms::hasAccentedLetter(word.text); });
        if (accentsOnly
            || (keeps && (cutOff || meanOf(other, place.otherBegin, place.otherEnd) > meanOf(mine, place.firstBegin, place.firstEnd))))
            take(other, place.otherBegin, place.otherEnd);
        else
            take(mine, place.firstBegin, place.firstEnd);
    }
    merged.text = texts.join(u' ');
    return merged;
}

QList<RecognizedLine> ReadingMerge::overPlainReading(const QList<PlainLine>& plain, const QList<RecognizedLine>& cleaned,
                                                     const QSize& size, QList<qsizetype>* plainAt)
{
    QList<ReadLine> lines;
    for (const RecognizedLine& line : cleaned)
        lines.append({line, {}, {}});
    return overPlainReading(plain, lines, size, plainAt);
}

QList<LineReading::Word> ReadingMerge::LineSource::placed(QList<LineReading::Word> words) const
{
    for (LineReading::Word& word : words) {
        word.left = int((word.left - margin) / scale + left);
        word.right = int((word.right - margin) / scale + left);
    }
    return words;
}

QRect ReadingMerge::pixelBox(const QRectF& box, const QSize& size)
{
    const double x = box.x() * size.width(), w = box.width() * size.width();
    const double h = box.height() * size.height();
    const double y = (1.0 - box.y()) * size.height() - h;
    return QRect(int(x + 0.5), int(y + 0.5), std::max(1, int(w + 0.5)), std::max(1, int(h + 0.5)));
}

QRectF ReadingMerge::fractionBox(const QRect& box, const QSize& size)
{
    return QRectF(double(box.x()) / size.width(), double(size.height() - box.y() - box.height()) / size.height(),
                  double(box.width()) / size.width(), double(box.height()) / size.height());
}

QList<bool> ReadingMerge::mergedWordByWord(const QList<PlainLine>& plain, const QList<ReadLine>& cleaned,
                                           const QSize& size)
{
    // As overPlainReading() groups them: a group of one line of each.
    QList<QRect> plainBoxes, cleanedBoxes;
    for (const PlainLine& line : plain)
        plainBoxes.append(pixelBox(line.line.boundingBox, size));
    for (const ReadLine& line : cleaned)
        cleanedBoxes.append(pixelBox(line.line.boundingBox, size));
    const QList<QList<qsizetype>> under = linesUnder(plain, plainBoxes, cleanedBoxes);
    const auto hasText = [&](qsizetype c) { return !cleaned[c].line.text.trimmed().isEmpty(); };
    QList<int> over(plain.size(), 0);
    for (qsizetype c = 0; c < cleaned.size(); ++c)
        if (hasText(c))
            for (const qsizetype p : under[c])
                ++over[p];
    QList<bool> merged(cleaned.size(), false);
    for (qsizetype c = 0; c < cleaned.size(); ++c)
        merged[c] = hasText(c) && under[c].size() == 1 && over[under[c].front()] == 1 && !cleaned[c].words.isEmpty()
            && !plain[under[c].front()].words.isEmpty();
    return merged;
}

QList<QList<qsizetype>> ReadingMerge::linesUnder(const QList<PlainLine>& plain, const QList<QRect>& plainBoxes,
                                                 const QList<QRect>& cleanedBoxes)
{
    QList<QList<qsizetype>> under(cleanedBoxes.size());
    for (qsizetype c = 0; c < cleanedBoxes.size(); ++c)
        for (qsizetype p = 0; p < plainBoxes.size(); ++p)
            if (LineGeometry::sameLine(cleanedBoxes[c], plainBoxes[p]))
                under[c].append(p);
    // A plain line read as unsurely as grain, with no word read surely,
    // whose box runs into that of a line the clean-up read where a surer
    // plain line stands too (over a card on a pattern, the engine's boxes
    // take in the pattern about the lines), is not that line: the line is
    // the surer one's. Counted with it, it kept the two readings of that
    // line from being weighed against each other.
    const auto grainLike = [&](qsizetype p) {
        return plain[p].line.confidence < grainConfidence && plain[p].sureWords.isEmpty();
    };
    for (qsizetype p = 0; p < plain.size(); ++p) {
        if (!grainLike(p))
            continue;
        bool overSurer = false, alone = false;
        for (const QList<qsizetype>& places : std::as_const(under)) {
            if (!places.contains(p))
                continue;
            const bool surer = std::any_of(places.cbegin(), places.cend(), [&](qsizetype q) { return !grainLike(q); });
            overSurer = overSurer || surer;
            alone = alone || !surer;
        }
        if (overSurer && !alone)
            for (QList<qsizetype>& places : under)
                places.removeOne(p);
    }
    return under;
}

QList<RecognizedLine> ReadingMerge::overPlainReading(const QList<PlainLine>& plain, const QList<ReadLine>& read,
                                                     const QSize& size, QList<qsizetype>* plainAt,
                                                     QList<LineReading>* mergedAt,
                                                     QList<QList<LineReading::Word>>* wordsOf)
{
    QList<RecognizedLine> cleaned;
    for (const ReadLine& line : read)
        cleaned.append(line.line);
    QList<QRect> plainBoxes, cleanedBoxes;
    for (const PlainLine& line : plain)
        plainBoxes.append(pixelBox(line.line.boundingBox, size));
    for (const RecognizedLine& line : cleaned)
        cleanedBoxes.append(pixelBox(line.boundingBox, size));
    // Which plain lines each cleaned-up line stands over, and how many
    // cleaned-up lines stand over each plain one.
    const QList<QList<qsizetype>> under = linesUnder(plain, plainBoxes, cleanedBoxes);
    QList<int> over(plain.size(), 0);
    for (const QList<qsizetype>& places : under)
        for (const qsizetype p : places)
            ++over[p];

    // A plain line the engine read as unsurely as grain, where the
    // clean-up's reading, which tells grain from ink, found no line, is
    // grain, unless a word of it was read surely.
    const bool cleanedUp = !cleaned.isEmpty();
    QList<RecognizedLine> lines;
    QList<qsizetype> from;
    QList<QRect> boxes;
    // Whether a line stands for plain lines of several places (a row read
    // whole where the plain reading read its columns apart).
    QList<bool> across;
    QList<QList<LineReading::Word>> lineWords;
    for (qsizetype p = 0; p < plain.size(); ++p) {
        if (cleanedUp && over[p] == 0 && plain[p].line.confidence < grainConfidence && plain[p].sureWords.isEmpty())
            continue;
        lines.append(plain[p].line);
        from.append(p);
        boxes.append(plainBoxes[p]);
        across.append(false);
        lineWords.append(plain[p].words);
    }
    // Plain lines over each other read the same words: each is weighed
    // against all of the other reading's.
    const auto holdsSureWords = [&](const QStringList& texts, const QList<qsizetype>& places, const QRect& covered) {
        return std::all_of(places.cbegin(), places.cend(),
                           [&](qsizetype p) { return keepsSureWords(texts, plain[p], plainBoxes[p], covered); });
    };
    // How many words `texts` hold, and their mean confidence, each line's
    // weighed by its words.
    const auto weighed = [&](const QList<const RecognizedLine*>& texts) {
        qsizetype words = 0;
        double sum = 0;
        for (const RecognizedLine* line : texts) {
            const qsizetype count = std::max<qsizetype>(1, wordCount(line->text));
            words += count;
            sum += line->confidence * double(count);
        }
        return std::pair{words, words ? sum / double(words) : 0.0};
    };

    // The one rule by which the cleaned-up reading takes a plain line's
    // place. The plain lines and the cleaned-up lines that stand over each
    // other, directly or through others, are a group: most often one line
    // of each, the same line read twice; where the plain reading's layout
    // tangled lines (it took a card's lines for one across a wide margin, or
    // read boxes over each other), several. The group's cleaned-up lines,
    // one below the other, take the place of all its plain lines together,
    // or none does.
    DisjointSets tangles(plain.size() + cleaned.size());
    const auto root = [&](qsizetype node) { return tangles.root(node); };
    for (qsizetype c = 0; c < cleaned.size(); ++c)
        if (!cleaned[c].text.trimmed().isEmpty())
            for (const qsizetype p : std::as_const(under[c]))
                tangles.join(p, plain.size() + c);
    QList<bool> replacing(cleaned.size(), false);
    QMap<qsizetype, LineReading> mergedWith;  // by plain line
    for (qsizetype p = 0; p < plain.size(); ++p) {
        QList<qsizetype> places, group;
        for (qsizetype q = 0; q < plain.size(); ++q)
            if (root(q) == root(p))
                places.append(q);
        if (places.front() != p)
            continue;  // weighed with the first of its plain lines
        for (qsizetype c = 0; c < cleaned.size(); ++c)
            if (!cleaned[c].text.trimmed().isEmpty() && root(plain.size() + c) == root(p))
                group.append(c);
        if (group.isEmpty())
            continue;
        // One line read twice, both readings with their words: merged word
        // by word.
        if (places.size() == 1 && group.size() == 1 && !plain[p].words.isEmpty() && !read[group.front()].words.isEmpty()) {
            const qsizetype c = group.front();
            replacing[c] = true;
            const LineReading merged = wordByWord(plain[p], read[c].words);
            const qsizetype at = from.indexOf(p);
            if (at < 0 || merged.text.isEmpty() || merged.text == plain[p].line.text)
                continue;
            // Its box runs as far along as its words: the other reading's
            // box may run on over what it read nothing in (a noisy edge
            // beside the line), and be as high as that edge.
            QRect box = plainBoxes[p];
            if (cleanedBoxes[c].height() * 2 <= plainBoxes[p].height() * 3)
                box |= cleanedBoxes[c];
            box.setLeft(plainBoxes[p].left());
            box.setRight(plainBoxes[p].right());
            for (const LineReading::Word& word : merged.wordList) {
                box.setLeft(std::min(box.left(), word.left));
                box.setRight(std::max(box.right(), word.right));
            }
            lines[at] = RecognizedLine{merged.text, fractionBox(box, size), merged.confidence()};
            boxes[at] = box;
            lineWords[at] = merged.wordList;
            mergedWith[p] = merged;
            continue;
        }
        // The clean-up's strips overlap, so it may read a line twice, once
        // in part ("Provi" of "Provence"): of its lines over each other, the
        // one of most words, or the surer, stands for them.
        const auto outweighs = [&](qsizetype a, qsizetype b) {
            const qsizetype wordsOfA = wordCount(cleaned[a].text), wordsOfB = wordCount(cleaned[b].text);
            if (wordsOfA != wordsOfB)
                return wordsOfA > wordsOfB;
            return cleaned[a].confidence != cleaned[b].confidence ? cleaned[a].confidence > cleaned[b].confidence : a < b;
        };
        QList<qsizetype> twice;
        for (const qsizetype c : std::as_const(group))
            if (std::any_of(group.cbegin(), group.cend(), [&](qsizetype other) {
                    return other != c && LineGeometry::sameLine(cleanedBoxes[c], cleanedBoxes[other]) && outweighs(other, c);
                }))
                twice.append(c);
        for (const qsizetype c : std::as_const(twice))
            group.removeOne(c);
        std::sort(group.begin(), group.end(),
                  [&](qsizetype a, qsizetype b) { return cleanedBoxes[a].top() < cleanedBoxes[b].top(); });
        // One below the other, not beside each other on one row.
        bool stacked = true;
        QRect covered;
        QStringList texts;
        QList<const RecognizedLine*> theirs, mine;
        double weakest = 100;
        for (qsizetype k = 0; k < group.size(); ++k) {
            const QRect& box = cleanedBoxes[group[k]];
            if (k > 0)
                stacked = stacked && !LineGeometry::sameRow(box, cleanedBoxes[group[k - 1]]);
            covered |= box;
            texts.append(cleaned[group[k]].text);
            theirs.append(&cleaned[group[k]]);
            weakest = std::min(weakest, cleaned[group[k]].confidence);
        }
        // Together they run along each plain line they take the place of; a
        // plain line mostly beside them (a speck in the margin) stays.
        bool along = true;
        QList<qsizetype> aside;
        for (const qsizetype q : std::as_const(places)) {
            if (LineGeometry::mostlyBeside(covered, plainBoxes[q])) {
                aside.append(q);
                continue;
            }
            mine.append(&plain[q].line);
            // What they leave of it is its ragged end, or words read too
            // unsurely to be a line of their own: grain of the ground beside
            // a card, read into the card's line.
            const QList<LineReading::Word>& words = plain[q].words;
            const bool onlyGrainLeft = !words.isEmpty()
                && std::all_of(words.cbegin(), words.cend(), [&](const LineReading::Word& word) {
                       return (word.left >= covered.left() && word.right <= covered.right() + 1)
                           || word.confidence < newLineConfidence;
                   });
            along = along && (LineGeometry::runsAlong(covered, plainBoxes[q]) || onlyGrainLeft);
        }
        for (const qsizetype q : std::as_const(aside))
            places.removeOne(q);
        if (!stacked || !along || places.isEmpty())
            continue;
        const auto [theirWords, theirConfidence] = weighed(theirs);
        const auto [myWords, myConfidence] = weighed(mine);
        const bool longer = theirWords > myWords;
        if (theirConfidence <= myConfidence && !(longer && weakest >= newLineConfidence))
            continue;
        if (!holdsSureWords(texts, places, covered))
            continue;
        qsizetype at = -1;
        for (const qsizetype q : std::as_const(places))
            if (const qsizetype i = from.indexOf(q); i >= 0) {
                at = at < 0 ? i : std::min(at, i);
            }
        if (at < 0)
            continue;
        for (const qsizetype q : std::as_const(places))
            if (const qsizetype i = from.indexOf(q); i >= 0 && i != at) {
                lines.removeAt(i);
                boxes.removeAt(i);
                from.removeAt(i);
                across.removeAt(i);
                lineWords.removeAt(i);
                at -= i < at ? 1 : 0;
            }
        lines[at] = cleaned[group.front()];
        boxes[at] = cleanedBoxes[group.front()];
        from[at] = -1;
        across[at] = places.size() > 1;
        lineWords[at] = read[group.front()].words;
        for (qsizetype k = 1; k < group.size(); ++k) {
            lineWords.insert(at + k, read[group[k]].words);
            lines.insert(at + k, cleaned[group[k]]);
            boxes.insert(at + k, cleanedBoxes[group[k]]);
            from.insert(at + k, -1);
            across.insert(at + k, places.size() > 1);
        }
        for (const qsizetype c : group + twice)
            replacing[c] = true;
    }

    struct Added {
        RecognizedLine line;
        QRect box;
        qsizetype from;
    };
    QList<Added> added;
    for (qsizetype c = 0; c < cleaned.size(); ++c) {
        const RecognizedLine& line = cleaned[c];
        if (line.text.trimmed().isEmpty() || replacing[c])
            continue;
        // A line of code whose words the engine cut apart and scored as
        // grain, every letter read surely, is no grain.
        const double sureness = std::max(line.confidence, LineReading::asSureAsItsLetters(read[c].words));
        if (under[c].isEmpty() && sureness >= newLineConfidence)
            added.append({line, cleanedBoxes[c], c});
    }
    // Added lines go where they stand: after the last line that begins
    // above them. One that stands over a line kept already is left out.
    std::stable_sort(added.begin(), added.end(),
                     [](const Added& a, const Added& b) { return a.line.confidence > b.line.confidence; });
    QList<Added> distinct;
    for (const Added& one : std::as_const(added)) {
        const auto twice = [&](const QRect& other) { return LineGeometry::sameLine(one.box, other); };
        if (std::any_of(boxes.cbegin(), boxes.cend(), twice)
            || std::any_of(distinct.cbegin(), distinct.cend(), [&](const Added& d) { return twice(d.box); }))
            continue;
        distinct.append(one);
    }
    std::stable_sort(distinct.begin(), distinct.end(),
                     [](const Added& a, const Added& b) { return a.box.top() < b.box.top(); });
    for (const Added& one : std::as_const(distinct)) {
        qsizetype at = lines.size();
        while (at > 0 && boxes[at - 1].top() > one.box.top())
            --at;
        lines.insert(at, one.line);
        boxes.insert(at, one.box);
        from.insert(at, -1);
        across.insert(at, false);
        lineWords.insert(at, read[one.from].words);
    }
    // Rows read whole take the places of their pieces, which the plain
    // reading read column by column (a listing's modes, then its owners,
    // its sizes...): where each went, the rows go in their order down the
    // picture.
    QList<qsizetype> rowAt;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (across[i])
            rowAt.append(i);
    QList<qsizetype> rows = rowAt;
    std::stable_sort(rows.begin(), rows.end(), [&](qsizetype a, qsizetype b) { return boxes[a].top() < boxes[b].top(); });
    const QList<RecognizedLine> rowLines = [&] {
        QList<RecognizedLine> taken;
        for (const qsizetype i : std::as_const(rows))
            taken.append(lines[i]);
        return taken;
    }();
    const QList<QList<LineReading::Word>> rowWords = [&] {
        QList<QList<LineReading::Word>> taken;
        for (const qsizetype i : std::as_const(rows))
            taken.append(lineWords[i]);
        return taken;
    }();
    for (qsizetype k = 0; k < rowAt.size(); ++k) {
        lines[rowAt[k]] = rowLines[k];
        lineWords[rowAt[k]] = rowWords[k];
    }
    if (wordsOf)
        *wordsOf = lineWords;
    if (plainAt)
        *plainAt = from;
    if (mergedAt) {
        mergedAt->clear();
        for (const qsizetype p : std::as_const(from))
            mergedAt->append(mergedWith.value(p));
    }
    return lines;
}
