/*
 * Reduces words to forms that compare equal despite accents, case or outer marks.
 */
#include "Platform/TextRecognition/WordForms.h"

#include <algorithm>

namespace WordForms {

bool hasAccentedLetter(const QString& word)
{
    return std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.unicode() > 127 && c.isLetter(); });
}

QString withoutAccents(const QString& word)
{
    QString plain;
    // Form D splits "é" into "e" and a combining mark, which is dropped; "đ" does not decompose
    // and stays.
    for (const QChar c : word.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            plain.append(c);
    return plain;
}

QString bare(const QString& word)
{
    const QString plain = withoutAccents(word);
    qsizetype first = 0, last = plain.size();
    // A word of marks alone ends with first == last and gives an empty string.
    while (first < last && !plain[first].isLetterOrNumber())
        ++first;
    while (last > first && !plain[last - 1].isLetterOrNumber())
        --last;
    return plain.mid(first, last - first).toLower();
}

}  // namespace WordForms
