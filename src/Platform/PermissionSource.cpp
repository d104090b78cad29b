/*
 * Answers shared() with the installed source where there is one, else with a real one built on
 * first need.
 */
#include "Platform/PermissionSource.h"

#include "Platform/SystemPermissionSource.h"

namespace {
PermissionSource* installed = nullptr;
}

PermissionSource::~PermissionSource() = default;

PermissionSource& PermissionSource::shared()
{
    if (installed)
        return *installed;
    static SystemPermissionSource real;
    return real;
}

PermissionSource* PermissionSource::setShared(PermissionSource* source)
{
    PermissionSource* previous = installed;
    // Only the pointer is kept, so the caller still owns the source and must keep it alive while
    // installed.
    installed = source;
    return previous;
}
