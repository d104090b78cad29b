/*
 * Converts list styles to and from their stored names, and makes and measures the prefixes that
 * mark list lines.
 */
#include "Annotation/ListStyle.h"

#include <QRegularExpression>

namespace ListStyles {

QString toString(ListStyle style)
{
    switch (style) {
    case ListStyle::none: return QStringLiteral("none");
    case ListStyle::bullet: return QStringLiteral("bullet");
    case ListStyle::numbered: return QStringLiteral("numbered");
    }
    return QString();
}

std::optional<ListStyle> fromString(const QString& rawValue)
{
    // Searches through toString(), so both directions share one set of names, and a change of case
    // finds nothing.
    for (ListStyle style : {ListStyle::none, ListStyle::bullet, ListStyle::numbered})
        if (toString(style) == rawValue)
            return style;
    return std::nullopt;
}

QString prefix(ListStyle style, int number)
{
    switch (style) {
    case ListStyle::none: return QString();
    case ListStyle::bullet: return QStringLiteral("\u2022 ");
    case ListStyle::numbered: return QString::number(number) + QStringLiteral(". ");
    }
    return QString();
}

// "12. Milk" gives 4, while "1.5 kg" gives 0 because no white space follows the full stop. The
// bullet and its space are one UTF-16 unit each, hence 2.
int existingPrefixLength(const QString& line)
{
    if (line.startsWith(QStringLiteral("\u2022 ")))
        return 2;
    static const QRegularExpression numbered(QStringLiteral("^\\d+\\.\\s"));
    const QRegularExpressionMatch match = numbered.match(line);
    return match.hasMatch() ? int(match.capturedLength()) : 0;
}

}  // namespace ListStyles
