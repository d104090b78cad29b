#include "Core/AccessLetters.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QTextBoundaryFinder>

namespace {

enum class Custom {
    underline,           // Latin, Cyrillic, Greek: the letter itself is underlined
    bracketed,           // Han and kana: "文件(&F)"
    bracketedAfterSpace, // Devanagari and the other Indic scripts: "फ़ाइल (&F)"
    none,                // joining scripts: no access letter at all
};

Custom customOf(QChar::Script script)
{
    switch (script) {
    case QChar::Script_Arabic:
    case QChar::Script_Syriac:
    case QChar::Script_Nko:
    case QChar::Script_Mongolian:
    case QChar::Script_Mandaic:
    case QChar::Script_Adlam:
    case QChar::Script_HanifiRohingya:
        return Custom::none;
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return Custom::bracketed;
    case QChar::Script_Devanagari:
    case QChar::Script_Bengali:
    case QChar::Script_Gurmukhi:
    case QChar::Script_Gujarati:
    case QChar::Script_Oriya:
    case QChar::Script_Tamil:
    case QChar::Script_Telugu:
    case QChar::Script_Kannada:
    case QChar::Script_Malayalam:
    case QChar::Script_Sinhala:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Tibetan:
    case QChar::Script_Myanmar:
    case QChar::Script_Khmer:
        return Custom::bracketedAfterSpace;
    default:
        return Custom::underline;
    }
}

char32_t codePointAt(const QString& text, qsizetype index)
{
    const QChar c = text.at(index);
    if (c.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(index + 1));
    return c.unicode();
}

// Where the single "&" that marks the access letter is ("&&" is a plain "&").
qsizetype markerIndex(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

// The script of the text's first letter that belongs to one script only.
QChar::Script scriptOf(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar::Script script = QChar::script(codePointAt(text, i));
        if (script != QChar::Script_Common && script != QChar::Script_Inherited && script != QChar::Script_Unknown)
            return script;
    }
    return QChar::Script_Common;
}

// Whether the character at `index` of `text` (no marker in it) is a letter
// group of its own: no mark, virama or joiner belongs to it.
bool isWholeGroup(const QString& text, qsizetype index)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(index);
    if (!finder.isAtBoundary())
        return false;
    const qsizetype width = QChar::requiresSurrogates(codePointAt(text, index)) ? 2 : 1;
    return finder.toNextBoundary() == index + width;
}

// Where a bracketed letter goes: before the colon or ellipsis that ends a label.
qsizetype bracketPosition(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0) {
        const QChar c = text.at(end - 1);
        if (c == QLatin1Char(':') || c == QChar(0xFF1A) || c == QChar(0x2026) || c == QLatin1Char('.') || c.isSpace())
            --end;
        else
            break;
    }
    return end;
}

// The letters a title may take, most wanted first: its first letter, the
// first letters of its later words, then its other letters. Only letters
// that are whole letter groups (never a vowel sign, never a letter with a
// mark that would stay behind).
QList<qsizetype> candidatesOf(const QString& title, int step)
{
    QList<qsizetype> found;
    bool wordStart = true;
    bool first = true;
    for (qsizetype i = 0; i < title.size(); ++i) {
        const QChar c = title.at(i);
        if (!c.isLetter()) {
            wordStart = true;
            continue;
        }
        const bool wanted = step == 0 ? first : step == 1 ? wordStart : true;
        if (wanted && isWholeGroup(title, i))
            found << i;
        wordStart = false;
        first = false;
    }
    return found;
}

// The key a letter is typed with, named by what the US layout types on it.
// Russian readers keep the US layout beside their own, and Qt, asked for Alt
// and a Cyrillic letter, also tries the Latin letter of the same key in the
// other layout: Alt+З (on the key of P) opened the menu underlined P. Two
// titles must differ in their keys, not only in their letters. Other letters
// are keys of their own in the layouts their readers use (German, French,
// Spanish and Portuguese type their letters on keys of their own, Hindi and
// the bracketed scripts take a Latin letter, Arabic none).
QChar keyOf(QChar letter)
{
    static const QHash<QChar, QChar> russian = [] {
        const QString cyrillic = QStringLiteral("йцукенгшщзхъфывапролджэячсмитьбюё");
        const QString latin = QStringLiteral("qwertyuiop[]asdfghjkl;'zxcvbnm,.`");
        QHash<QChar, QChar> keys;
        for (qsizetype i = 0; i < cyrillic.size(); ++i)
            keys.insert(cyrillic.at(i), latin.at(i));
        return keys;
    }();
    const QChar folded = letter.toCaseFolded();
    return russian.value(folded, folded);
}

}  // namespace

namespace AccessLetters {

QStringList distinct(const QStringList& titles, const QStringList& englishTitles)
{
    // Where each title's letter comes from: itself, or its English title.
    QStringList sources;
    QList<Custom> customs;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const Custom custom = customOf(scriptOf(titles.at(i)));
        customs << custom;
        sources << (custom == Custom::underline ? titles.at(i) : englishTitles.value(i));
    }
    QList<qsizetype> chosen(titles.size(), -1);
    QSet<QChar> taken;
    for (int step = 0; step < 3; ++step) {
        for (qsizetype i = 0; i < titles.size(); ++i) {
            if (chosen.at(i) >= 0 || customs.at(i) == Custom::none)
                continue;
            for (qsizetype at : candidatesOf(sources.at(i), step)) {
                const QChar key = keyOf(sources.at(i).at(at));
                if (taken.contains(key))
                    continue;
                taken.insert(key);
                chosen[i] = at;
                break;
            }
        }
    }
    QStringList placedTitles;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        QString title = titles.at(i);
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const qsizetype at = chosen.at(i);
        if (at < 0 || customs.at(i) == Custom::none) {
            placedTitles << title;
        } else if (customs.at(i) == Custom::underline) {
            // Count the doubled "&"s before the letter.
            const qsizetype shift = titles.at(i).left(at).count(QLatin1Char('&'));
            placedTitles << title.insert(at + shift, QLatin1Char('&'));
        } else {
            placedTitles << placed(QLatin1Char('&') + title, sources.at(i).at(at));
        }
    }
    return placedTitles;
}

QChar letterOf(const QString& text)
{
    const qsizetype marker = markerIndex(text);
    if (marker < 0 || !text.at(marker + 1).isLetterOrNumber())
        return {};
    return text.at(marker + 1);
}

QString placed(const QString& text, QChar letter)
{
    const qsizetype marker = markerIndex(text);
    QString plain = text;
    if (marker >= 0) {
        plain.remove(marker, 1);
        const Custom custom = customOf(QChar::script(codePointAt(plain, marker)));
        if (custom == Custom::underline && isWholeGroup(plain, marker))
            return text;
    }
    const Custom custom = customOf(scriptOf(plain));
    if (letter.isNull() || !letter.isLetterOrNumber() || (custom != Custom::bracketed && custom != Custom::bracketedAfterSpace))
        return plain;
    const QString bracket = QStringLiteral("(&") + letter.toUpper() + QLatin1Char(')');
    const qsizetype at = bracketPosition(plain);
    const bool spaced = custom == Custom::bracketedAfterSpace && at > 0 && !plain.at(at - 1).isSpace();
    return plain.insert(at, spaced ? QLatin1Char(' ') + bracket : bracket);
}

QString misplacement(const QString& text)
{
    const qsizetype marker = markerIndex(text);
    if (marker < 0)
        return {};
    QString plain = text;
    plain.remove(marker, 1);
    switch (customOf(QChar::script(codePointAt(plain, marker)))) {
    case Custom::none:
        return QStringLiteral("the access letter breaks the joining of its word");
    case Custom::bracketed:
    case Custom::bracketedAfterSpace:
        return QStringLiteral("the access letter belongs after the title in brackets");
    case Custom::underline:
        break;
    }
    if (!isWholeGroup(plain, marker))
        return QStringLiteral("the access letter splits a letter group");
    return {};
}

}  // namespace AccessLetters
