#include "Platform/ClickThrough.h"

#include "Platform/X11ClickThrough.h"

#include <QGuiApplication>

ClickThrough& ClickThrough::shared()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        static X11ClickThrough x11;
        return x11;
    }
    static FakeClickThrough qtOnly;
    return qtOnly;
}

void FakeClickThrough::setClickThrough(QWindow* window, bool enabled)
{
    ++calls_;
    if (!window)
        return;
    window->setFlag(Qt::WindowTransparentForInput, enabled);
    states_.insert(window, enabled);
}
