/*
 * Serves grabs from a table with one image per display while installed as the shared grabber.
 * prepareGrab() only builds a job; counting and lookup happen when the job runs, so it sees an
 * image set or removed in the meantime.
 */
#include "support/FakeScreenGrabber.h"

FakeScreenGrabber::FakeScreenGrabber()
    : previous_(ScreenGrabber::setShared(this))
{
}

FakeScreenGrabber::~FakeScreenGrabber()
{
    ScreenGrabber::setShared(previous_);
}

void FakeScreenGrabber::setImage(DisplayID displayID, const QImage& image)
{
    std::scoped_lock lock(mutex_);
    images_.insert(displayID, image);
}

void FakeScreenGrabber::removeImage(DisplayID displayID)
{
    std::scoped_lock lock(mutex_);
    images_.remove(displayID);
}

int FakeScreenGrabber::grabCount(DisplayID displayID) const
{
    std::scoped_lock lock(mutex_);
    return grabsPerDisplay_.value(displayID);
}

ScreenGrabber::Job FakeScreenGrabber::prepareGrab(DisplayID displayID)
{
    // The job keeps a bare pointer to the grabber, which must therefore outlive it.
    return [this, displayID]() -> QImage {
        ++grabs_;
        std::scoped_lock lock(mutex_);
        ++grabsPerDisplay_[displayID];
        return images_.value(displayID);  // shares the pixels, like a fresh grab the caller owns
    };
}

bool FakeScreenGrabber::putVeiledOnWindow(const QImage& image, QWindow* window, const QColor& veil)
{
    veiledPuts_.append({image.cacheKey(), window, veil});
    return true;
}
