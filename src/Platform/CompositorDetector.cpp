#include "Platform/CompositorDetector.h"

#include "Platform/X11CompositorDetector.h"

#include <QGuiApplication>

CompositorDetector& CompositorDetector::shared()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        static X11CompositorDetector x11;
        return x11;
    }
    static FakeCompositorDetector none(false);
    return none;
}
