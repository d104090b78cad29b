/*
 * Compares the current thread with the application object's; without such an object the answer is
 * false.
 */
#include "Platform/ThreadPoolUse.h"

#include <QCoreApplication>
#include <QThread>

namespace ThreadPoolUse {

bool allowedHere()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

}  // namespace ThreadPoolUse
