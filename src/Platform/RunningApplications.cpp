/*
 * Creates the single X11 instance on the first shared() call.
 */
#include "Platform/RunningApplications.h"

#include "Platform/X11RunningApplications.h"

RunningApplications& RunningApplications::shared()
{
    static X11RunningApplications instance;
    return instance;
}
