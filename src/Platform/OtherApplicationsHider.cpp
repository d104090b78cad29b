#include "Platform/OtherApplicationsHider.h"

#include "Platform/X11OtherApplicationsHider.h"

#include <QGuiApplication>

OtherApplicationsHider& OtherApplicationsHider::shared()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        static X11OtherApplicationsHider x11;
        return x11;
    }
    static OtherApplicationsHider none;
    return none;
}
