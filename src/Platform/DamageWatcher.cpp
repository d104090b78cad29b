#include "Platform/DamageWatcher.h"

#include "Platform/X11DamageWatcher.h"

DamageWatcher::~DamageWatcher() = default;

std::unique_ptr<DamageWatcher> DamageWatcher::create()
{
    return std::make_unique<X11DamageWatcher>();
}
