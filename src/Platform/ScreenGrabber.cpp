/*
 * Gives the answers of a grabber that cannot draw on windows, and chooses between an installed
 * grabber and the real one.
 */
#include "Platform/ScreenGrabber.h"

#include "Platform/QtScreenGrabber.h"

namespace {
ScreenGrabber* installed = nullptr;
}

ScreenGrabber::~ScreenGrabber() = default;

bool ScreenGrabber::putOnWindow(const QImage&, QWindow*, int)
{
    return false;
}

bool ScreenGrabber::putVeiledOnWindow(const QImage&, QWindow*, const QColor&)
{
    return false;
}

bool ScreenGrabber::setWindowBackdrop(const QImage&, QWindow*, int)
{
    return false;
}

void ScreenGrabber::clearWindowBackdrop(QWindow*) {}

ScreenGrabber& ScreenGrabber::shared()
{
    // Checked first, so the real grabber is not built while another is installed.
    if (installed)
        return *installed;
    static QtScreenGrabber real;
    return real;
}

ScreenGrabber* ScreenGrabber::setShared(ScreenGrabber* grabber)
{
    // Passing this back to setShared() later undoes the change.
    ScreenGrabber* previous = installed;
    installed = grabber;
    return previous;
}
