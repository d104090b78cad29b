#include "Cache/CacheManager.h"

#include "Core/Logger.h"
#include "Platform/FileTimes.h"

#include <QFileInfo>
#include <QImageReader>
#include <QScopeGuard>

#include <algorithm>

namespace {

QString idString(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace

void CacheManager::readAheadNewest(std::function<void()> done)
{
    readAheadQueue_.async([this, done = std::move(done)] {
        performReadAhead();
        if (done)
            done();
    });
}

void CacheManager::waitForReadAhead()
{
    readAheadQueue_.drain();
}

// The newest record is the one written last (by its file's time, as pruning
// orders them); its capture time is sealed, so restoring may still choose
// another capture, which is then decoded as before.
void CacheManager::performReadAhead()
{
    std::optional<std::chrono::nanoseconds> newestTime;
    QString newest;
    for (const QString& path : metadataFiles()) {
        const auto time = FileTimes::birthOrModificationTime(path);
        if (newest.isEmpty() || time > newestTime || (time == newestTime && path < newest)) {
            newest = path;
            newestTime = time;
        }
    }
    if (newest.isEmpty())
        return;
    const QUuid id = QUuid::fromString(QFileInfo(newest).completeBaseName());
    if (id.isNull())
        return;
    // Captures closed in this run are served from memory already.
    const auto inMemory = [this, &id] {  // with stateLock_ held
        return pendingSaves_.contains(id)
            || std::any_of(recentlyWritten_.cbegin(), recentlyWritten_.cend(),
                           [&](const CacheEntry& kept) { return kept.metadata.id == id; });
    };
    const bool alreadyInMemory = withStateLock([&] {
        if (inMemory())
            return true;
        readingAhead_ = id;
        return false;
    });
    if (alreadyInMemory)
        return;
    // Names only a decode under way, however it ends.
    const auto forget = qScopeGuard([this] { withStateLock([this] { readingAhead_.reset(); }); });

    // Within the bound of the captures kept in memory, judged by the size
    // the file declares before a pixel is decoded.
    const QString imagePath = locateImage(id);
    if (!QFileInfo::exists(imagePath))
        return;  // a record without its image: the restore says so
    const QSize declared = QImageReader(imagePath).size();
    const qint64 room = recentInMemoryBytes - withStateLock([this] { return recentlyWrittenBytes(); });
    if (declared.isValid() && qint64(declared.width()) * declared.height() * 4 > room) {
        Logger::shared().info(QStringLiteral("Did not read ahead cached capture %1: its %2x%3 pixels exceed the memory kept for captures")
                                  .arg(idString(id)).arg(declared.width()).arg(declared.height()));
        return;
    }
    const Result<QImage> decoded = readImage(imagePath);
    if (!decoded) {
        // Left for the restore, which skips a damaged capture and says so.
        Logger::shared().warning("Could not read ahead cached capture " + idString(id) + ": " + decoded.error());
        return;
    }
    const QImage& image = *decoded;
    const bool kept = withStateLock([&] {
        // Cached again while it was decoded (and maybe gone from memory
        // since): these pixels are no longer the capture's.
        if (readingAhead_ != id || inMemory() || recentlyWrittenBytes() + image.sizeInBytes() > recentInMemoryBytes)
            return false;
        readAhead_ = ReadAhead{id, image};
        return true;
    });
    if (kept)
        Logger::shared().info("Read ahead cached capture " + idString(id));
}

std::optional<QImage> CacheManager::takeReadAhead(const QUuid& id)
{
    return withStateLock([&]() -> std::optional<QImage> {
        if (!readAhead_ || readAhead_->id != id)
            return std::nullopt;
        QImage image = std::move(readAhead_->image);
        readAhead_.reset();
        return image;
    });
}
