#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

struct Pix;

namespace tesseract {
class ResultIterator;
class TessBaseAPI;
}

// The words of a line as one model read them: their text joined, the
// average and the lowest of their confidences, and what they tell of the
// line's language.
struct LineReading {
    struct Word {
        QString text;
        double confidence = 0;
        bool inWordList = false;
        // Where it stands along the line, in the picture's pixels.
        int left = 0;
        int right = 0;
        // The confidence of the least sure of its letters.
        double letters = 100;
    };
    QString text;
    QList<Word> wordList;
    double mean = 0;
    double weakest = 100;
    // Words made of letters, and those of them in the model's word list.
    int letterWords = 0;
    int wordsInList = 0;
    // Whether a word may be a word of another language (see
    // mayBeMisreadAccents), whether one such was read unsurely, and
    // whether one has a letter beyond ASCII.
    bool foreign = false;
    bool doubtful = false;
    bool accented = false;
    // Whether a word of the engine's was cut in two here (see wordsAt()):
    // the text is then the words', one space between each.
    bool cut = false;

    void add(const Word& word);
    // The share of the letter words not in the model's word list.
    double unlisted() const { return letterWords ? double(letterWords - wordsInList) / letterWords : 0; }
    // The mean confidence, -1 when no word was read.
    double confidence() const { return wordList.isEmpty() ? -1 : mean; }

    // The words of two readings of one line that stand over each other, in
    // groups from left to right: each group is a run of one reading's words
    // and the run of the other's that they overlap (by half the narrower
    // word or more), or, where both read as many words, one word of each. A
    // word the other reading has nothing over is a group of its own.
    struct WordGroup {
        qsizetype firstBegin = 0, firstEnd = 0;  // [begin, end) of the first reading's words
        qsizetype otherBegin = 0, otherEnd = 0;
    };
    static QList<WordGroup> wordGroups(const QList<Word>& first, const QList<Word>& other);

    // The word the iterator stands at, as the words a reader sees there:
    // the engine's word cut wherever a gap in its ink is nearly as wide as
    // the word is high (see lettersApart). The engine puts no space
    // between characters that stand alone at even gaps, a month's days in
    // a terminal or a keyboard legend ("1  2  3  4" read "123 4").
    // `original`, where given, is the picture the engine was given, before
    // it wiped what it took for rules out of the picture it thresholded (it
    // does so where it finds the page's layout itself): a gap is no gap
    // where it holds ink there.
    static QList<Word> wordsAt(const tesseract::ResultIterator& it, Pix* original = nullptr);
    // The words of wordsAt() added to the line, its text theirs where one
    // was cut.
    void addWordsAt(const tesseract::ResultIterator& it, Pix* original = nullptr);
    // The text of `words`, one space between each.
    static QString textOf(const QList<Word>& words);
    // How surely a line of `words` was read, on average, the words the
    // engine cut out of one run of ink taken as surely as their letters. The
    // engine scores such words ("missing." and "append(item.name)" out of
    // "missing.append(item.name)") by how sure it is of the space it put
    // between them, both alike, at times at 0 where it read every letter at
    // 99. Words next to each other scored exactly alike, below
    // `sureWordConfidence`, each of whose letters was read at least that
    // surely, count as their least sure letter; a word on its own keeps the
    // engine's score, which is all that tells a band's edge read as letters
    // from a word. -1 for no words.
    static double asSureAsItsLetters(const QList<Word>& words);
    // The line inside `area` of `picture` as `api` reads it; `adaptive`: with
    // the engine's adaptive threshold instead of its global one.
    static LineReading readLine(tesseract::TessBaseAPI& api, const QImage& picture, const QRect& area,
                            bool adaptive = false);
    // `first`, the first model's reading of a line, with words taken from
    // `other`, another model's reading of the line, where they are likelier
    // right. Words are matched by where they stand, so a word one model read
    // as two, or two as one, is weighed as a group. `otherLanguage`: the line
    // is likely of another language (many of its words are no words of the
    // first model's, or it has accents).
    static LineReading withOtherWords(const LineReading& first, const LineReading& other, bool otherLanguage);
    // Whether `other`, another reading of the line `first` read, holds every
    // word `first` read surely, or an accented word where it stood: the
    // further models may put accents on a word, never another word in place
    // of one read surely.
    static bool keepsSureWords(const LineReading& first, const LineReading& other);
    // Whether a word the first model read unsurely may be an accented word
    // it read without (or with the wrong) accents: it is made of letters
    // (and inner apostrophes or hyphens) and either has a letter beyond
    // ASCII or is not in the first model's word list (`inWordList`).
    // Addresses, numbers, dates and plain English words it merely read less
    // surely at small sizes are not: another model reads them no better.
    static bool mayBeMisreadAccents(const QString& word, bool inWordList);
};
