#include "Platform/QtScreenGrabber.h"

#include "Platform/Desktop.h"
#include "Platform/X11SharedMemoryGrab.h"
#include "Platform/X11WindowBackdrop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QThread>

QtScreenGrabber::QtScreenGrabber(Desktop* desktop)
    : desktop_(desktop)
{
}

ScreenGrabber::Job QtScreenGrabber::prepareGrab(DisplayID displayID)
{
    Desktop& desktop = desktop_ ? *desktop_ : Desktop::shared();
    QPointer<QScreen> screen = desktop.qtScreen(displayID);
    return [screen]() -> QImage {
        // Both ways of reading the screen go through the GUI thread's X
        // connection; from another thread they would use it behind its back.
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            qWarning("Screen grab refused: it must run on the GUI thread");
            return {};
        }
        if (!screen)
            return {};
        QImage shared = X11SharedMemoryGrab::grab(screen);
        if (!shared.isNull())
            return shared;
        // Window 0 is the root window; coordinates (left at their defaults)
        // are relative to this screen, so the whole screen comes back.
        return screen->grabWindow(0).toImage();
    };
}

bool QtScreenGrabber::putOnWindow(const QImage& image, QWindow* window, int margin)
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return false;
    return X11SharedMemoryGrab::putOnWindow(image, window, margin);
}

bool QtScreenGrabber::putVeiledOnWindow(const QImage& image, QWindow* window, const QColor& veil)
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return false;
    return X11SharedMemoryGrab::putOnWindow(image, window, 0, veil);
}

bool QtScreenGrabber::setWindowBackdrop(const QImage& image, QWindow* window, int margin)
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return false;
    return X11WindowBackdrop::set(image, window, margin);
}

void QtScreenGrabber::clearWindowBackdrop(QWindow* window)
{
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        X11WindowBackdrop::clear(window);
}

void QtScreenGrabber::prepareMemory()
{
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        X11SharedMemoryGrab::keepSegmentsReady(QGuiApplication::screens());
}
