/*
 * Hands the choice of hider to PlatformServices, so callers need not know the display.
 */
#include "Platform/OtherApplicationsHider.h"

#include "Platform/PlatformServices.h"

OtherApplicationsHider& OtherApplicationsHider::shared()
{
    return PlatformServices::shared().otherApplicationsHider();
}
