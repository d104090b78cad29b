#include "Platform/SystemPermissionSource.h"

#include <QGuiApplication>

namespace {
bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}
}  // namespace

bool SystemPermissionSource::screenRecordingGranted()
{
    return onX11();
}

bool SystemPermissionSource::accessibilityTrusted()
{
    return onX11();
}
