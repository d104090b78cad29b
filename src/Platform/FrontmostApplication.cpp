#include "Platform/FrontmostApplication.h"

#include "Platform/X11FrontmostApplication.h"

#include <QGuiApplication>

FrontmostApplication& FrontmostApplication::shared()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        static X11FrontmostApplication* x11 = new X11FrontmostApplication(qGuiApp);
        return *x11;
    }
    static FakeFrontmostApplication* none = new FakeFrontmostApplication(qGuiApp);
    return *none;
}
