/*
 * Formats dates with fixed patterns, after moving them to the zone each text promises.
 */
#include "Core/DateText.h"

#include <QTimeZone>

namespace DateText {

QString iso8601String(const QDateTime& date)
{
    // The quoted Z is literal text, true only because toUTC runs first.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QString filenameSafeString(const QDateTime& date)
{
    return date.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

}  // namespace DateText
