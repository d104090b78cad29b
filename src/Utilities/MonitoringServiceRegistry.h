#pragma once

#include "Utilities/MonitoringService.h"

#include <memory>

// Holds the one monitoring service of the run.
class MonitoringServiceRegistry {
public:
    // Created on first use with a CrashReportMonitoringService.
    static MonitoringServiceRegistry& shared();

    // A registry around a given service, for tests.
    explicit MonitoringServiceRegistry(std::unique_ptr<MonitoringService> service);

    MonitoringService& current() const { return *current_; }
    void start() { current_->start(); }

private:
    std::unique_ptr<MonitoringService> current_;
};
