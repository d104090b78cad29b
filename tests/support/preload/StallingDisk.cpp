// A disk that stalls, for journeys that start the real program: loaded into
// it with LD_PRELOAD, this library holds every cache write while the file
// that PELLOQUIN_STALLING_DISK names exists, as a disk that hangs at logout
// would. The program itself knows nothing of it.
#include "Cache/CacheManager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

namespace {

class StallingDisk : public CacheDiskSteps {
public:
    explicit StallingDisk(QString stall) : stall_(std::move(stall)) {}
    void beforeWrite() override
    {
        while (QFileInfo::exists(stall_))
            QThread::msleep(20);
    }

private:
    const QString stall_;
};

void stallCacheWritesWhileTheFileExists()
{
    const QString stall = qEnvironmentVariable("PELLOQUIN_STALLING_DISK");
    if (stall.isEmpty())
        return;
    static StallingDisk disk(stall);  // for as long as the program runs
    CacheManager::shared().useDiskSteps(&disk);
}

}  // namespace

// Runs as the program's application object is made, before its first window.
Q_COREAPP_STARTUP_FUNCTION(stallCacheWritesWhileTheFileExists)
