#pragma once

#include "Core/AppConfig.h"
#include "Utilities/CrashReportClient.h"
#include "Utilities/MonitoringService.h"
#include "Utilities/NoOpMonitoringService.h"

#include <memory>

// Drives the crash-report client once the build configured an endpoint;
// until then, and for the whole run when there is none, every call goes to
// the log-only fallback.
class CrashReportMonitoringService : public MonitoringService {
public:
    // The build's own values and our local client.
    CrashReportMonitoringService();
    CrashReportMonitoringService(AppConfig::InfoDictionary info, std::shared_ptr<CrashReportClient> client);

    void start() override;
    void capture(const MonitoringError& error, const MonitoringDictionary& context) override;
    void addBreadcrumb(const QString& message, const MonitoringDictionary& data) override;

    bool isStarted() const { return started_; }

private:
    AppConfig::InfoDictionary info_;
    std::shared_ptr<CrashReportClient> client_;
    bool started_ = false;
    NoOpMonitoringService fallback_;
};
