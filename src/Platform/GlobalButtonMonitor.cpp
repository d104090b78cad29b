/*
 * Turns nested retain() and release() calls into one startWatching() at the first holder and one
 * stopWatching() at the last.
 */
#include "Platform/GlobalButtonMonitor.h"

#include "Platform/PlatformServices.h"

void GlobalButtonMonitor::retain()
{
    if (watchers_++ == 0)
        startWatching();
}

void GlobalButtonMonitor::release()
{
    if (watchers_ == 0)
        return;
    if (--watchers_ == 0)
        stopWatching();
}

GlobalButtonMonitor& GlobalButtonMonitor::shared()
{
    return PlatformServices::shared().globalButtonMonitor();
}
