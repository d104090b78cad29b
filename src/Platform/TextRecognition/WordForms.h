#pragma once

#include <QString>

// The forms of a recognised word that the readings are weighed by.
namespace WordForms {

// Whether `word` has a letter beyond ASCII (a curly apostrophe is no accent).
bool hasAccentedLetter(const QString& word);

// `word` without its accents.
QString withoutAccents(const QString& word);

// `word` without its accents, its case, or the marks the engine took for
// part of it at its start or end (a quote, a bracket, a dot): the first
// model reads an accented word without its accents as surely as it reads
// English, and such marks least surely of all, and none of them is a
// change of word.
QString bare(const QString& word);

}  // namespace WordForms
