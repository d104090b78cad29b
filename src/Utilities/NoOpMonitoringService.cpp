/*
 * Turns captured errors and breadcrumbs into text for the shared logger, errors at error level and
 * breadcrumbs at debug level. The line builders are static and free of side effects, so the exact
 * wording can be had without logging anything.
 */
#include "Utilities/NoOpMonitoringService.h"

#include "Core/Logger.h"

#include <QStringList>

namespace {

// Backslashes are escaped along with quotes, so a typed backslash followed by n stays distinct
// from a real line feed, which would otherwise split the entry. For example, the three characters
// a"b come out as "a\"b", six characters with the outer quotes.
QString quoted(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"': escaped += QLatin1String("\\\""); break;
        case u'\\': escaped += QLatin1String("\\\\"); break;
        case u'\n': escaped += QLatin1String("\\n"); break;
        case u'\r': escaped += QLatin1String("\\r"); break;
        case u'\t': escaped += QLatin1String("\\t"); break;
        default: escaped += c;
        }
    }
    escaped += u'"';
    return escaped;
}

}  // namespace

QString NoOpMonitoringService::printedForm(const MonitoringDictionary& dictionary)
{
    if (dictionary.isEmpty())
        return QStringLiteral("[:]");
    QStringList entries;
    // QMap iterates in key order, so equal dictionaries print the same text whatever order they
    // were filled in.
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        entries << quoted(it.key()) + QStringLiteral(": ") + quoted(it.value());
    return u'[' + entries.join(QStringLiteral(", ")) + u']';
}

QString NoOpMonitoringService::captureLine(const MonitoringError& error, const MonitoringDictionary& context)
{
    return QStringLiteral("Monitoring capture error fallback: ") + error.localizedDescription
        + QStringLiteral(" context=") + printedForm(context);
}

QString NoOpMonitoringService::breadcrumbLine(const QString& message, const MonitoringDictionary& data)
{
    return QStringLiteral("Breadcrumb: ") + message + u' ' + printedForm(data);
}

void NoOpMonitoringService::capture(const MonitoringError& error, const MonitoringDictionary& context)
{
    Logger::shared().error(captureLine(error, context));
}

void NoOpMonitoringService::addBreadcrumb(const QString& message, const MonitoringDictionary& data)
{
    Logger::shared().debug(breadcrumbLine(message, data));
}
