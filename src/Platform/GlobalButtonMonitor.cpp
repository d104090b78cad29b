#include "Platform/GlobalButtonMonitor.h"

#include "Platform/X11GlobalButtonMonitor.h"

#include <QGuiApplication>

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
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        static X11GlobalButtonMonitor* x11 = new X11GlobalButtonMonitor(qGuiApp);
        return *x11;
    }
    static FakeGlobalButtonMonitor* none = new FakeGlobalButtonMonitor(qGuiApp);
    return *none;
}
