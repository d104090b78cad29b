#pragma once

#include <QDateTime>
#include <QString>

// Dates as text for logs, records and file names.
namespace DateText {

// "2026-12-14T14:30:05Z": UTC, whole seconds.
QString iso8601String(const QDateTime& date);

// "20261214-153005" in the local time zone: sorts by time and is safe in any
// file name.
QString filenameSafeString(const QDateTime& date);

}  // namespace DateText
