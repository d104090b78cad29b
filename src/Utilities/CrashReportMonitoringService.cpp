/*
 * Passes errors and breadcrumbs to a crash-report client once start() has found a DSN in the info
 * dictionary, and to a fallback otherwise. A single flag decides this at each call, so what
 * arrives before a successful start() goes to the fallback and is not replayed to the client
 * afterwards.
 */
#include "Utilities/CrashReportMonitoringService.h"

#include "Core/Logger.h"
#include "Utilities/LocalCrashReportClient.h"

CrashReportMonitoringService::CrashReportMonitoringService()
    : CrashReportMonitoringService(AppConfig::bundleInfo(), std::make_shared<LocalCrashReportClient>())
{
}

CrashReportMonitoringService::CrashReportMonitoringService(AppConfig::InfoDictionary info,
                                                           std::shared_ptr<CrashReportClient> client)
    : info_(std::move(info))
    , client_(std::move(client))
{
}

void CrashReportMonitoringService::start()
{
    // The client is started at most once. A call that found no DSN leaves the flag false, so a
    // later call looks again.
    if (started_)
        return;
    const std::optional<QString> dsn = AppConfig::infoString(AppInfoKey::crashReportDSN, info_);
    if (!dsn) {
        Logger::shared().info(
            QStringLiteral("Crash-report DSN is not configured; using the fallback monitoring service"));
        return;
    }
    CrashReportOptions options;
    options.dsn = *dsn;
    options.enableAppHangTracking = true;
    options.enableAutoSessionTracking = true;
    options.releaseName = AppConfig::releaseName(info_);
    client_->start(options);
    started_ = true;
}

void CrashReportMonitoringService::capture(const MonitoringError& error, const MonitoringDictionary& context)
{
    if (!started_) {
        fallback_.capture(error, context);
        return;
    }
    // Domain and code go into a copy, and replace entries the caller passed under those two names.
    MonitoringDictionary enriched = context;
    enriched.insert(QStringLiteral("domain"), error.domain);
    enriched.insert(QStringLiteral("code"), QString::number(error.code));

    QMap<QString, QVariantMap> contexts;
    // Each entry becomes a context of its own with one field: code 42 arrives as "code" holding
    // {"value": "42"}.
    for (auto it = enriched.cbegin(); it != enriched.cend(); ++it)
        contexts.insert(it.key(), QVariantMap{{QStringLiteral("value"), it.value()}});
    client_->captureError(error, contexts);
}

void CrashReportMonitoringService::addBreadcrumb(const QString& message, const MonitoringDictionary& data)
{
    if (!started_) {
        fallback_.addBreadcrumb(message, data);
        return;
    }
    QVariantMap values;
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        values.insert(it.key(), it.value());
    client_->addBreadcrumb({QStringLiteral("capture"), QStringLiteral("info"), message, values,
                            QDateTime::currentDateTimeUtc()});
}
