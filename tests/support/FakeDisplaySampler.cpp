/*
 * Cuts the requested part out of the display's stored picture, after converting it from logical to
 * device pixels.
 */
#include "support/FakeDisplaySampler.h"

QImage FakeDisplaySampler::sample(const DesktopScreen& screen, const QRect& localRect)
{
    ++samples_;
    lastRect_ = localRect;
    const QImage picture = pictures_.value(screen.displayID);
    if (picture.isNull() || localRect.isEmpty())
        return {};
    const double ratio = screen.devicePixelRatio;
    // At a ratio of 1.5, x = 3 becomes 4 and a width of 3 becomes 5.
    const QRect device(int(std::floor(localRect.x() * ratio)), int(std::floor(localRect.y() * ratio)),
                       int(std::ceil(localRect.width() * ratio)), int(std::ceil(localRect.height() * ratio)));
    return picture.copy(device);
}
