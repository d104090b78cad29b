#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// Access letters (Qt's "&File") placed as readers of each script expect them.
// An underline under one letter of a word is drawn as a text of its own, so
// in a script whose letters join (Arabic) or gather into groups (Devanagari)
// it breaks the word: "फ़◌इल", a lone "م" in ملف. Chinese and Japanese readers
// expect the Latin letter in brackets after the title, "文件(&F)"; Hindi
// readers the same, "फ़ाइल (&F)"; Arabic menus go without.
namespace AccessLetters {

// `text` (a title that may carry one "&" access letter) with its letter
// where its script's readers expect it. `letter` is the access letter of the
// English title, used where the custom puts a Latin letter in brackets; a
// null letter there means the title goes without one.
QString placed(const QString& text, QChar letter);

// The titles of one menu bar or one menu, in order, each with an access
// letter no other of them has: its first letter where that is free, else
// the first letter of a later word, else any of its letters (distinct as
// keys: a Cyrillic letter and the Latin letter on its key count as one, as
// for Russian readers with the US layout beside theirs); earlier titles
// choose first at each step, so most keep their first letter. Titles in a
// script that shows the letter in brackets take it from their English title
// (`englishTitles`, in the same order) by the same steps; titles in a
// joining script, and one whose letters are all taken, go without. The
// titles hold no access letter yet; a plain "&" in them stays one.
QStringList distinct(const QStringList& titles, const QStringList& englishTitles);

// The access letter of `text` ("&Copy" -> 'C'), or a null QChar.
QChar letterOf(const QString& text);

// Why the access letter of `text` is where no reader of its script wants it,
// or an empty text when it is fine (or there is none).
QString misplacement(const QString& text);

}  // namespace AccessLetters
