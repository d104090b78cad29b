/*
 * Becomes the shared source when constructed, so fakes that overlap must be destroyed in reverse
 * order of construction.
 */
#include "support/FakePermissionSource.h"

FakePermissionSource::FakePermissionSource()
    : previous_(PermissionSource::setShared(this))
{
}

FakePermissionSource::~FakePermissionSource()
{
    PermissionSource::setShared(previous_);
}

bool FakePermissionSource::openSettingsLink(const QString& link)
{
    openedLinks.append(link);
    return acceptedLinks.contains(link);
}
