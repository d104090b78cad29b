/*
 * Hands out the source that the shared PlatformServices supplies.
 */
#include "Platform/FrontmostApplication.h"

#include "Platform/PlatformServices.h"

FrontmostApplication& FrontmostApplication::shared()
{
    return PlatformServices::shared().frontmostApplication();
}
