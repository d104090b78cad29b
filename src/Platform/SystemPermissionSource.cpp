/*
 * Answers both permission questions with whether the platform is X11, asked afresh on each call.
 */
#include "Platform/SystemPermissionSource.h"

#include "Platform/PlatformServices.h"

#include <QGuiApplication>

namespace {
bool onX11()
{
    return PlatformServices::shared().isX11();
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
