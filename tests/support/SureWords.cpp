/*
 * Checks a recognition against the surely read words of a plain reading. missing() counts the
 * words of the result in a pool, lets each sure word take one match from it, and tries the
 * allowances in turn for those left over: words joined, words cut at a line's edge, small pieces
 * beside a matching neighbour, and last an accented word in its place. What none of them explains
 * is returned with its line.
 */
#include "support/SureWords.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace SureWords {

namespace {

// Canonical decomposition splits an accent from its letter, so dropping the combining marks turns
// "(Café)," into "cafe" once the ends are trimmed and the case lowered. Marks inside a word stay,
// and a word made only of marks comes out empty.
QString bare(const QString& word)
{
    QString out;
    for (const QChar c : word.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    qsizetype first = 0, last = out.size();
    while (first < last && !out[first].isLetterOrNumber())
        ++first;
    while (last > first && !out[last - 1].isLetterOrNumber())
        --last;
    return out.mid(first, last - first).toLower();
}

// Keeps a word that bare() empties, so that an index into this list fits the same word of the
// unstripped text.
QStringList bareWords(const QString& text)
{
    QStringList words;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        words.append(bare(word));
    return words;
}

}  // namespace

QStringList missing(const QList<PlainLine>& plain, const QString& read)
{
    // How often each word is still free to match: a word read surely twice must be in the result
    // twice.
    QHash<QString, int> pool;
    for (const QString& word : bareWords(read))
        ++pool[word];
    QStringList plainWords;
    for (const PlainLine& line : plain)
        plainWords += bareWords(line.text);
    // Accented words of the result that the plain reading lacks; each can excuse one lost word of
    // plain letters.
    int accentedInstead = 0;
    for (const QString& word : read.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.unicode() > 127 && c.isLetter(); })
            && !plainWords.contains(bare(word)))
            ++accentedInstead;
    QStringList lost;
    for (const PlainLine& line : plain) {
        const QStringList words = bareWords(line.text);
        const QStringList texts = line.text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (const QString& sure : line.sure) {
            const QString word = bare(sure);
            if (pool.value(word) > 0) {
                --pool[word];
                continue;
            }
            bool joined = false;
            // Tries runs of neighbours around each place the word stands, from two words before it
            // to two after. For "ps" in "jum ps" the run from "jum" gives "jumps". The joined word
            // is not taken from the pool, because "jum" needs to find it as well.
            for (qsizetype at = words.indexOf(word); at >= 0 && !joined; at = words.indexOf(word, at + 1))
                for (qsizetype first = std::max<qsizetype>(0, at - 2); first <= at && !joined; ++first) {
                    // Joined with the marks between them too ("budget. ods"
                    // read as "budget.ods").
                    QString whole, withMarks;
                    for (qsizetype last = first; last < std::min(words.size(), at + 3) && !joined; ++last) {
                        whole += words[last];
                        withMarks += texts.value(last);
                        joined = last > first && last >= at
                            && (pool.value(whole) > 0 || pool.value(bare(withMarks)) > 0);
                    }
                }
            // A line the plain reading cut short inside its last word, or
            // began inside its first, read the start or the end of a word the
            // result holds whole ("who h" of "who has").
            const auto partOfAWordRead = [&](bool atStart) {
                for (auto it = pool.cbegin(); it != pool.cend(); ++it)
                    if (it.value() > 0 && it.key().size() > word.size()
                        && (atStart ? it.key().endsWith(word) : it.key().startsWith(word)))
                        return true;
                return false;
            };
            // Only the line's outer words can be cut by its edges: the last may be the start of a
            // longer word, the first the end of one.
            if (!joined && !words.isEmpty()
                && ((words.last() == word && partOfAWordRead(false)) || (words.first() == word && partOfAWordRead(true))))
                continue;
            // A letter or two read surely where the plain reading began or
            // stopped inside a word it saw in part ("n in inventory" of "for
            // item in inventory"): a longer word of the result stands there,
            // beside the plain line's next word.
            const auto pieceOfAWordRead = [&](bool atStart) {
                // So short a piece fits almost anywhere, so the neighbour has to agree too: for
                // "n" the result must hold a longer word directly before "in", as "item in" does.
                if (word.size() > 2 || words.size() < 2)
                    return false;
                const QString beside = atStart ? words[1] : words[words.size() - 2];
                for (const QString& line : read.split(u'\n')) {
                    const QStringList theirs = bareWords(line);
                    for (qsizetype i = 0; i < theirs.size(); ++i) {
                        const qsizetype other = atStart ? i + 1 : i - 1;
                        if (theirs[i].size() > word.size() && other >= 0 && other < theirs.size() && theirs[other] == beside)
                            return true;
                    }
                }
                return false;
            };
            if (!joined && !words.isEmpty()
                && ((words.first() == word && pieceOfAWordRead(true)) || (words.last() == word && pieceOfAWordRead(false))))
                continue;
            const bool plainLetters =
                std::all_of(sure.cbegin(), sure.cend(), [](QChar c) { return c.unicode() <= 127; });
            // Comes last, so the limited count is spent only on words that no other allowance
            // explains.
            if (!joined && plainLetters && accentedInstead > 0) {
                --accentedInstead;
                continue;
            }
            if (!joined)
                lost.append(sure + QStringLiteral(" (in \"") + line.text + QStringLiteral("\")"));
        }
    }
    return lost;
}

}  // namespace SureWords
