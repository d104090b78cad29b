#include "Platform/DisplaySampler.h"

#include "Platform/X11DisplaySampler.h"

#include <QGuiApplication>

#include <cmath>

namespace {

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

QImage FakeDisplaySampler::sample(const DesktopScreen& screen, const QRect& localRect)
{
    ++samples_;
    lastRect_ = localRect;
    const QImage picture = pictures_.value(screen.displayID);
    if (picture.isNull() || localRect.isEmpty())
        return {};
    const double ratio = screen.devicePixelRatio;
    const QRect device(int(std::floor(localRect.x() * ratio)), int(std::floor(localRect.y() * ratio)),
                       int(std::ceil(localRect.width() * ratio)), int(std::ceil(localRect.height() * ratio)));
    return picture.copy(device);
}
