#pragma once

#include <QString>
#include <QStringList>

// Which of a language's plural forms a whole count takes, by the Unicode
// CLDR rules of the languages we ship tables for. Tables hold one text per
// form a language uses: English "1 file" / "2 files", Russian "1 файл" /
// "2 файла" / "5 файлов", Arabic's six, Chinese and Japanese one for all.
namespace PluralRules {

// CLDR's category names, used as the suffix of a form's table key
// ("key#one"); the key itself holds the "other" form.
inline const QString zero = QStringLiteral("zero");
inline const QString one = QStringLiteral("one");
inline const QString two = QStringLiteral("two");
inline const QString few = QStringLiteral("few");
inline const QString many = QStringLiteral("many");
inline const QString other = QStringLiteral("other");

// The form that `count` (0 or more) takes in the language of table `code`.
// A language we have no rules for says "other" for every count.
QString categoryOf(const QString& code, qint64 count);

// Every form whole counts reach in that language, "other" last; the forms
// a table must hold for a counted text.
QStringList categoriesOf(const QString& code);

}  // namespace PluralRules
