#include "Platform/KeyboardState.h"

#include "Platform/X11KeyboardState.h"

#include <QGuiApplication>

KeyboardState& KeyboardState::shared()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        static X11KeyboardState x11;
        return x11;
    }
    static FakeKeyboardState none;
    return none;
}
