#include "Platform/CompositorDetector.h"

#include "Platform/PlatformServices.h"

CompositorDetector& CompositorDetector::shared()
{
    return PlatformServices::shared().compositorDetector();
}
