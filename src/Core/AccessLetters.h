#pragma once

#include <QChar>
#include <QString>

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

// The access letter of `text` ("&Copy" -> 'C'), or a null QChar.
QChar letterOf(const QString& text);

// Why the access letter of `text` is where no reader of its script wants it,
// or an empty text when it is fine (or there is none).
QString misplacement(const QString& text);

}  // namespace AccessLetters
