// A disk that stalls, for journeys that start the real program: loaded into
// it with LD_PRELOAD, this library holds every cache write while the file
// that PELLOQUIN_STALLING_DISK names exists, as a disk that hangs at logout
// would. The program itself knows nothing of it.
#include "Cache/CacheManager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

namespace {

void stallCacheWritesWhileTheFileExists()
{
    const QString stall = qEnvironmentVariable("PELLOQUIN_STALLING_DISK");
    if (stall.isEmpty())
        return;
    CacheManager::shared().setWriteGateForTesting([stall] {
        while (QFileInfo::exists(stall))
            QThread::msleep(20);
    });
}

}  // namespace

// Runs as the program's application object is made, before its first window.
Q_COREAPP_STARTUP_FUNCTION(stallCacheWritesWhileTheFileExists)
