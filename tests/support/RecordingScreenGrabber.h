#pragma once

#include "Platform/QtScreenGrabber.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

// The real grabber, noting the thread each grab runs on: the screen is read
// through the GUI thread's X connection, so every grab belongs there.
class RecordingScreenGrabber : public ScreenGrabber {
public:
    Job prepareGrab(DisplayID displayID) override
    {
        Job grab = real.prepareGrab(displayID);
        return [this, grab] {
            {
                QMutexLocker lock(&mutex_);
                threads_.append(QThread::currentThread());
            }
            return grab();
        };
    }

    QList<QThread*> threads() const
    {
        QMutexLocker lock(&mutex_);
        return threads_;
    }

    QtScreenGrabber real;

private:
    mutable QMutex mutex_;
    QList<QThread*> threads_;
};
