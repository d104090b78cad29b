/*
 * Gets the shared click-through helper from the platform services.
 */
#include "Platform/ClickThrough.h"

#include "Platform/PlatformServices.h"

ClickThrough& ClickThrough::shared()
{
    return PlatformServices::shared().clickThrough();
}
