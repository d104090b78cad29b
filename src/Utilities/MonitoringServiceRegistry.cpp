#include "Utilities/MonitoringServiceRegistry.h"

#include "Utilities/CrashReportMonitoringService.h"

MonitoringServiceRegistry& MonitoringServiceRegistry::shared()
{
    // Never destroyed: callers may hold the service until the process ends.
    static MonitoringServiceRegistry* instance =
        new MonitoringServiceRegistry(std::make_unique<CrashReportMonitoringService>());
    return *instance;
}

MonitoringServiceRegistry::MonitoringServiceRegistry(std::unique_ptr<MonitoringService> service)
    : current_(std::move(service))
{
}
