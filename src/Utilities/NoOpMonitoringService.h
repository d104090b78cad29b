#pragma once

#include "Utilities/MonitoringService.h"

// Writes what it is given to the log and sends nothing anywhere. The fallback
// whenever no crash-report endpoint is configured.
class NoOpMonitoringService : public MonitoringService {
public:
    void start() override {}
    void capture(const MonitoringError& error, const MonitoringDictionary& context) override;
    void addBreadcrumb(const QString& message, const MonitoringDictionary& data) override;

    // The log lines, as written.
    static QString captureLine(const MonitoringError& error, const MonitoringDictionary& context);
    static QString breadcrumbLine(const QString& message, const MonitoringDictionary& data);
    // ["key": "value", "other": "value"]; an empty dictionary is [:].
    static QString printedForm(const MonitoringDictionary& dictionary);
};
