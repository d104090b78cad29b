/*
 * Gives the offscreen platform's screen another size and scale by rewriting the platform's own
 * JSON configuration. set() changes a copy of the configuration first read and hands it to
 * configure(), or hands back that first reading when no size is given. On any other platform
 * nothing changes and a test failure is recorded.
 */
#include "support/FakeScreenRoom.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

namespace FakeScreenRoom {

namespace {

// The offscreen platform's own configuration of its screens, read and set
// through the functions its native interface hands out.
using ReadConfiguration = QJsonObject (*)(QPlatformNativeInterface*);
using WriteConfiguration = void (*)(const QJsonObject&, QPlatformNativeInterface*);

QPlatformNativeInterface* offscreen()
{
    // The name is checked first because the casts below fit only the offscreen platform's
    // functions.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        return nullptr;
    return QGuiApplication::platformNativeInterface();
}

QJsonObject configuration()
{
    QPlatformNativeInterface* native = offscreen();
    // The resource comes as an untyped pointer, null when the platform has none by that name, so
    // it is cast here and checked before the call.
    const auto read = native ? reinterpret_cast<ReadConfiguration>(native->nativeResourceForIntegration("configuration")) : nullptr;
    return read ? read(native) : QJsonObject();
}

void configure(const QJsonObject& configuration)
{
    QPlatformNativeInterface* native = offscreen();
    const auto write = native ? reinterpret_cast<WriteConfiguration>(native->nativeResourceForIntegration("setConfiguration")) : nullptr;
    if (!write) {
        ADD_FAILURE() << "the screen's size can be chosen only on the offscreen platform";
        return;
    }
    write(configuration, native);
    // The screen's new geometry reaches QScreen as a window-system event.
    QWindowSystemInterface::flushWindowSystemEvents();
}

}  // namespace

void set(std::optional<QSize> visible, double devicePixelRatio)
{
    // Read once, on the first call and before this function changes anything. Each later call
    // starts from it: a second size is applied to the original screen, not to the one the first
    // call left.
    static const QJsonObject atStart = configuration();
    if (!visible) {
        configure(atStart);
        return;
    }
    QJsonObject chosen = atStart;
    QJsonArray screens = chosen[QLatin1String("screens")].toArray();
    if (screens.isEmpty()) {
        ADD_FAILURE() << "the offscreen platform has no screen";
        return;
    }
    QJsonObject screen = screens.first().toObject();
    screen[QLatin1String("width")] = visible->width();
    screen[QLatin1String("height")] = visible->height();
    screen[QLatin1String("dpr")] = devicePixelRatio;
    // The new list holds this one screen, so any others in the configuration are dropped.
    screens = QJsonArray{screen};
    chosen[QLatin1String("screens")] = screens;
    configure(chosen);
}

}  // namespace FakeScreenRoom
