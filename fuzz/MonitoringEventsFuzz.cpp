// The monitoring events file, read back before each new event: whatever it
// holds, the new list keeps only earlier events that are objects, ends with
// the new event and never grows past the limit.
#include "FuzzSupport.h"

#include "Utilities/LocalCrashReportClient.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QJsonObject event{{"event_id", "newest"}};
    const QJsonArray events = LocalCrashReportClient::withEvent(FuzzSupport::bytes(data, size), event);
    if (events.isEmpty() || events.size() > LocalCrashReportClient::maxRecordedEvents || events.last() != event)
        std::abort();
    for (const QJsonValue& earlier : events)
        if (!earlier.isObject())
            std::abort();
    return 0;
}
