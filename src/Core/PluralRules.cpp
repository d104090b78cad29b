#include "Core/PluralRules.h"

namespace PluralRules {

QString categoryOf(const QString& code, qint64 count)
{
    const qint64 n = count < 0 ? -count : count;
    const qint64 mod10 = n % 10;
    const qint64 mod100 = n % 100;
    if (code == QLatin1String("en") || code == QLatin1String("de") || code == QLatin1String("es"))
        return n == 1 ? one : other;
    // Portugal's Portuguese, which our table is written in: "0 ficheiros".
    // (Brazil's says "0 arquivo", like French.)
    if (code == QLatin1String("pt"))
        return n == 1 ? one : other;
    // French and Hindi put none and one together: "0 fichier", "0 फ़ाइल".
    if (code == QLatin1String("fr") || code == QLatin1String("hi"))
        return n <= 1 ? one : other;
    if (code == QLatin1String("ru")) {
        if (mod10 == 1 && mod100 != 11)
            return one;
        if (mod10 >= 2 && mod10 <= 4 && (mod100 < 12 || mod100 > 14))
            return few;
        return many;  // "other" is for fractions, which we never count
    }
    if (code == QLatin1String("ar")) {
        if (n == 0)
            return zero;
        if (n == 1)
            return one;
        if (n == 2)
            return two;
        if (mod100 >= 3 && mod100 <= 10)
            return few;
        if (mod100 >= 11)
            return many;
        return other;  // 100, 101, 102, 200...
    }
    return other;
}

QStringList categoriesOf(const QString& code)
{
    if (code == QLatin1String("ru"))
        return {one, few, many, other};
    if (code == QLatin1String("ar"))
        return {zero, one, two, few, many, other};
    if (code == QLatin1String("zh-Hans") || code == QLatin1String("ja"))
        return {other};
    if (categoryOf(code, 1) == other)
        return {other};
    return {one, other};
}

}  // namespace PluralRules
