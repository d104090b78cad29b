#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The floor of a recognition: every word the engine's plain reading of a
// picture read surely is in what the user gets.
namespace SureWords {

// One line of the plain reading: its text and the words of it read surely.
struct PlainLine {
    QString text;
    QStringList sure;
};

// The words read surely on `plain` that `read` (the lines a recognition
// gave, joined) does not hold as whole words. Words are weighed without
// case, accents or the marks at their ends; a word the plain reading cut in
// two ("jum ps") is held by the word whole ("jumps"). The one word that may
// take the place of a word read surely is an accented word of the further
// models where the first model, which has no letters for its accents, read
// plain letters ("Yarin" for "Yarın", "6" for "ở"): each word of plain
// letters lost is weighed against an accented word of `read` that the plain
// reading has nowhere.
QStringList missing(const QList<PlainLine>& plain, const QString& read);

}  // namespace SureWords
