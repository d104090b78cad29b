/*
 * Picks the sampler callers share: the installed override, else an X11 one built on first need.
 */
#include "Platform/DisplaySampler.h"

#include "Platform/X11DisplaySampler.h"

#include <QGuiApplication>

#include <cmath>

namespace {

// Not owned here: replacing it deletes nothing, so the installer manages its lifetime.
DisplaySampler* overrideSampler = nullptr;

}  // namespace

DisplaySampler& DisplaySampler::shared()
{
    if (overrideSampler)
        return *overrideSampler;
    static X11DisplaySampler sampler;
    return sampler;
}

DisplaySampler* DisplaySampler::setShared(DisplaySampler* sampler)
{
    DisplaySampler* previous = overrideSampler;
    overrideSampler = sampler;
    return previous;
}
