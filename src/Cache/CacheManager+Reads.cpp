/*
 * Gives cached captures back, from memory where it can and from the cache folder otherwise, and
 * empties that folder. A capture on disk is a sealed JSON record and an image file, both named
 * after its id. Restoring looks at saves still pending, then at images recently written or read
 * ahead, and decodes a file last. Records that fail to open are gathered in the caller's
 * Unreadable, and damaged ones are moved aside under placeLock_. Clearing lets queued writes
 * finish first, then drops files and in-memory state together.
 */
#include "Cache/CacheManager.h"

#include "Core/ImageConversion.h"
#include "Core/Logger.h"
#include "Platform/AesGcm.h"
#include "Platform/BoundedFile.h"
#include "Platform/DamagedFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace {

// Upper case without braces, as in 0A1B2C3D-0000-4000-8000-00000000000F. File names are built from
// this form, so on a case-sensitive file system any other spelling misses the files.
QString idString(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

bool newestFirst(const CaptureMetadata& a, const CaptureMetadata& b)
{
    return a.timestamp > b.timestamp;
}

void logUnreadableRecord(const QString& path, const QString& reason)
{
    Logger::shared().warning("Skipped unreadable cache record " + QFileInfo(path).fileName() + ": " + reason);
}

// The collector is optional, and a path is added once: restoreLastClosed() can meet the same
// record in restore() and again in the listing that follows.
void countUnreadable(CacheManager::Unreadable* unreadable, const QString& path)
{
    if (unreadable && !unreadable->captures.contains(path))
        unreadable->captures.append(path);
}

}  // namespace

// --- Shared steps

Result<CaptureMetadata> CacheManager::openMetadata(const QString& path, const SymmetricKey& key, bool* anotherKey) const
{
    // Reset first, so that a record that cannot even be read is not reported as sealed under
    // another key.
    if (anotherKey)
        *anotherKey = false;
    const Result<QByteArray> sealed = BoundedFile::read(path, maximumRecordBytes);
    if (!sealed)
        return sealed.forward<CaptureMetadata>();
    const Result<QByteArray> plaintext = AesGcm::open(*sealed, key);
    // AES-GCM fails in the same way for a wrong key and for altered bytes. Only the length tells
    // them apart here: a file too short to hold nonce and tag is damaged for certain, while a
    // full-length one gets the benefit of the doubt.
    if (!plaintext) {
        // A whole sealed box that does not open: sealed under a key that may
        // come back, as far as anyone can tell.
        if (anotherKey)
            *anotherKey = sealed->size() >= AesGcm::nonceSize + AesGcm::tagSize;
        return plaintext.forward<CaptureMetadata>();
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*plaintext, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Result<CaptureMetadata>::failure(parseError.errorString());
    // Valid JSON that is no object, such as an array, arrives here as an empty object, so
    // fromJson() has to judge it.
    return CaptureMetadata::fromJson(document.object());
}

// The .heic file wins where both exist. The .png path is returned even when neither does, so
// callers check for the file themselves.
QString CacheManager::locateImage(const QUuid& id) const
{
    const QString base = cacheURL_ + '/' + idString(id);
    const QString heic = base + QStringLiteral(".heic");
    return QFileInfo::exists(heic) ? heic : base + QStringLiteral(".png");
}

Result<QImage> CacheManager::readImage(const QString& path) const
{
    // Size and kind are checked before decoding, so an oversized file or a folder under that name
    // never reaches the decoder.
    const QFileInfo info(path);
    if (!info.isFile())
        return Result<QImage>::failure(QStringLiteral("No image file."));
    if (info.size() > maximumImageBytes)
        return Result<QImage>::failure(QStringLiteral("The image file is larger than %1 bytes.").arg(maximumImageBytes));
    const Result<QImage> image = disk_.read(path);
    if (!image)
        return image;
    // Read off the GUI thread, and converted there too: the window that shows
    // the capture takes it as it is.
    return ImageConversion::compactForKeeping(*image);
}

// A record that cannot be read is never passed over in silence. One sealed
// under another key is left on disk (that key may come back); one that is
// damaged whatever the key (cut short, no record inside, unreadable) moves
// aside, so that it is told once and not met again at every restore.
void CacheManager::noteUnreadableRecord(const QString& path, const SymmetricKey& key, Unreadable* unreadable)
{
    // The caller's failed read took place without this lock, so the record is opened once more
    // under it before anything is moved. Otherwise a good record written in between could be set
    // aside.
    std::scoped_lock placing(placeLock_);
    bool anotherKey = false;
    const Result<CaptureMetadata> again = openMetadata(path, key, &anotherKey);
    if (again || !QFileInfo::exists(path))
        return;  // written anew or pruned meanwhile
    countUnreadable(unreadable, path);
    // Already counted for the caller, but the file stays where it is and is met again at the next
    // listing.
    if (anotherKey)
        return;
    const Result<QString> kept = DamagedFiles::moveAside(path);
    if (!kept) {
        Logger::shared().error("Could not set the damaged cache record " + QFileInfo(path).fileName() + " aside: " + kept.error());
        return;
    }
    Logger::shared().warning("Set the damaged cache record " + QFileInfo(path).fileName() + " aside as " + *kept);
    if (unreadable)
        unreadable->setAsideAs.append(*kept);
}

// With `listed` the caller can tell an unreadable folder from an empty one; without it both give
// an empty list. Only the last suffix counts, so "A.json.tmp" is left out.
QStringList CacheManager::metadataFiles(bool* listed) const
{
    QDir folder(cacheURL_);
    if (listed)
        *listed = folder.exists() && folder.isReadable();
    QStringList files;
    if (listed && !*listed)
        return files;
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (entry.suffix() == QLatin1String("json"))  // exactly, not "JSON"
            files.append(entry.absoluteFilePath());
    }
    return files;
}

// --- Restoring

std::optional<CacheEntry> CacheManager::restoreLastClosed(const SymmetricKey& key, Unreadable* unreadable)
{
    // Three attempts in order: the last closed capture while its save is pending, the same capture
    // by its id from the cache, then the newest one that can be restored.
    if (auto pending = consumePendingLastClosed()) {
        Logger::shared().info("Restored from pending saves: " + idString(pending->metadata.id));
        return pending;
    }
    if (auto id = currentLastClosedID()) {
        if (auto entry = restore(*id, key, unreadable))
            return entry;
        // Its write failed: rather than nothing, offer the newest capture kept.
    }
    return getMostRecentEntry(key, unreadable);
}

// Takes no key and decodes nothing: the disk is only asked whether the files exist. An empty
// answer means the capture is not at hand in memory, and restoreLastClosed() may still find it.
std::optional<CacheEntry> CacheManager::restoreLastClosedInMemory()
{
    if (auto pending = consumePendingLastClosed()) {
        Logger::shared().info("Restored from pending saves: " + idString(pending->metadata.id));
        return pending;
    }
    const std::optional<QUuid> id = currentLastClosedID();
    if (!id)
        return std::nullopt;
    std::optional<CacheEntry> kept = recentlyWritten(*id);
    // Its record is the one written from this very entry; only a capture
    // pruned (or removed) since is no longer the cache's to give back.
    if (!kept || !QFileInfo::exists(locateImage(*id))
        || !QFileInfo::exists(cacheURL_ + '/' + idString(*id) + QStringLiteral(".json")))
        return std::nullopt;
    // Cleared only on success; the returns above leave the id in place for a later
    // restoreLastClosed().
    clearLastClosedID(*id);
    Logger::shared().info("Restored screenshot: " + idString(*id) + " (kept in cache, from memory)");
    return kept;
}

std::optional<CacheEntry> CacheManager::restoreLastClosedFromMemory()
{
    if (auto pending = consumePendingLastClosed())
        return pending;
    // Only saves still pending are considered here, not captures already written. The list must
    // not be empty below, since the result of max_element is dereferenced.
    const QList<CacheEntry> pending = pendingSavesSnapshot();
    if (pending.isEmpty())
        return std::nullopt;
    return *std::max_element(pending.begin(), pending.end(), [](const CacheEntry& a, const CacheEntry& b) {
        return a.metadata.timestamp < b.metadata.timestamp;
    });
}

std::optional<CacheEntry> CacheManager::restore(const QUuid& id, const SymmetricKey& key, Unreadable* unreadable)
{
    // A pending save comes first because its files may not be in the folder yet.
    if (auto pending = pendingSave(id))
        return pending;
    const QString name = idString(id);
    const QString imagePath = locateImage(id);
    const QString metadataPath = cacheURL_ + '/' + name + QStringLiteral(".json");
    // Both files are needed. A record without its image is counted as unreadable, while an image
    // without a record is only logged, as there is no record to name.
    if (!QFileInfo::exists(imagePath) || !QFileInfo::exists(metadataPath)) {
        Logger::shared().warning("Cache entry not found: " + name);
        if (QFileInfo::exists(metadataPath))
            countUnreadable(unreadable, metadataPath);  // a record without its picture
        return std::nullopt;
    }
    // The record is opened with the key even when the image is in memory, so a wrong key fails
    // here before any pixels are handed out.
    const Result<CaptureMetadata> metadata = openMetadata(metadataPath, key);
    if (!metadata) {
        Logger::shared().warning("Failed to restore cache entry " + name + ": " + metadata.error());
        noteUnreadableRecord(metadataPath, key, unreadable);
        return std::nullopt;
    }
    // A capture written lately, or read ahead after the start, is in memory,
    // pixel for pixel what its file holds: no decoding.
    std::optional<QImage> recent;
    // takeReadAhead() empties its slot, so it is asked only when the recently written captures do
    // not have the image.
    if (auto kept = recentlyWritten(id))
        recent = kept->image;
    else
        recent = takeReadAhead(id);
    const Result<QImage> image = recent ? Result<QImage>(*recent) : readImage(imagePath);
    if (!image) {
        Logger::shared().warning("Failed to load cached image for id " + name + ": " + image.error());
        // Counted under the record's path, as for a missing image above, so that one capture stays
        // one entry.
        if (QFileInfo::exists(imagePath))
            countUnreadable(unreadable, metadataPath);
        return std::nullopt;
    }
    clearLastClosedID(id);
    Logger::shared().info("Restored screenshot: " + name + " (kept in cache)");
    return CacheEntry{*metadata, *image};
}

std::optional<CacheEntry> CacheManager::getMostRecentEntry(const SymmetricKey& key, Unreadable* unreadable)
{
    const QList<CacheEntry> pending = pendingSavesSnapshot();
    // Any pending save wins over the files without comparing times; the disk is read only when
    // nothing is pending.
    if (!pending.isEmpty()) {
        return *std::max_element(pending.begin(), pending.end(), [](const CacheEntry& a, const CacheEntry& b) {
            return a.metadata.timestamp < b.metadata.timestamp;
        });
    }
    // Newest first; a capture whose files are damaged gives way to the next,
    // so one bad image never hides every older capture.
    auto entries = getAllEntries(key, unreadable);
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // With captures from 10:05, 10:03 and 10:01 and a damaged image in the first, the loop returns
    // the one from 10:03.
    for (const auto& entry : std::as_const(entries)) {
        if (auto restored = restore(entry.first, key, unreadable))
            return restored;
    }
    return std::nullopt;
}

// --- Listing

QList<QPair<QUuid, QDateTime>> CacheManager::getAllEntries(const SymmetricKey& key, Unreadable* unreadable)
{
    // Pending saves come first and the files after them, unsorted; getMostRecentEntry() does its
    // own sorting.
    QList<QPair<QUuid, QDateTime>> entries;
    for (const CacheEntry& pending : pendingSavesSnapshot())
        entries.append({pending.metadata.id, pending.metadata.timestamp});
    for (const QString& path : metadataFiles()) {
        if (const auto metadata = openMetadata(path, key)) {
            entries.append({metadata->id, metadata->timestamp});
        } else {
            logUnreadableRecord(path, metadata.error());
            noteUnreadableRecord(path, key, unreadable);
        }
    }
    return entries;
}

QList<CaptureMetadata> CacheManager::getAllCachedMetadata(const SymmetricKey& key, Unreadable* unreadable)
{
    QList<CaptureMetadata> records;
    for (const CacheEntry& pending : pendingSavesSnapshot())
        records.append(pending.metadata);
    // A folder that cannot be read is logged as an error, yet the pending saves are still
    // returned.
    bool listed = false;
    const QStringList files = metadataFiles(&listed);
    if (!listed)
        Logger::shared().error("Failed to list cache directory: The folder " + cacheURL_ + " cannot be read.");
    for (const QString& path : files) {
        if (const auto metadata = openMetadata(path, key)) {
            records.append(*metadata);
        } else {
            logUnreadableRecord(path, metadata.error());
            noteUnreadableRecord(path, key, unreadable);
        }
    }
    // The sort is stable, so records with equal times keep their order, pending ones ahead of
    // those from files.
    std::stable_sort(records.begin(), records.end(), newestFirst);
    return records;
}

std::optional<QImage> CacheManager::getCachedImage(const QUuid& id, Unreadable* unreadable)
{
    if (auto pending = pendingSave(id))
        return pending->image;
    // Pixels in memory count only while the image file exists, so a capture pruned from the folder
    // is not served from here.
    if (auto recent = recentlyWritten(id); recent && QFileInfo::exists(locateImage(id)))
        return recent->image;
    // This takes the read-ahead image out of its slot, even when the file turns out to be gone.
    if (auto ahead = takeReadAhead(id); ahead && QFileInfo::exists(locateImage(id)))
        return *ahead;
    const QString path = locateImage(id);
    const Result<QImage> image = readImage(path);
    if (!image) {
        Logger::shared().warning("Failed to load cached image for id " + idString(id) + ": " + image.error());
        // Only a file that is there but cannot be decoded counts as unreadable; a missing one is
        // just logged.
        if (QFileInfo::exists(path))
            countUnreadable(unreadable, path);
        return std::nullopt;
    }
    return *image;
}

// Newest first, with every image held in memory at once. Captures whose image cannot be had are
// left out, and no collector is passed, so the caller learns of them only through the log.
QList<CacheEntry> CacheManager::getAllCachedEntries(const SymmetricKey& key)
{
    QList<CacheEntry> entries;
    for (const CaptureMetadata& metadata : getAllCachedMetadata(key)) {
        if (auto image = getCachedImage(metadata.id))
            entries.append(CacheEntry{metadata, *image});
    }
    return entries;
}

bool CacheManager::hasAnyCachedEntries()
{
    if (!pendingSavesSnapshot().isEmpty())
        return true;
    // Records are counted by file name without being opened, so this can be true when none of them
    // opens under the current key.
    return !metadataFiles().isEmpty();
}

qint64 CacheManager::getCacheSize()
{
    qint64 total = 0;
    // Adds up records, images and hidden files directly in the folder; subfolders are not entered.
    for (const QFileInfo& entry : QDir(cacheURL_).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        total += entry.size();
    return total;
}

int CacheManager::getCacheEntryCount()
{
    return int(metadataFiles().size());
}

// --- Clearing

// Deletes what is inside `folder` and returns the names of what stayed. A
// symbolic link is removed itself, never followed, so clearing cannot reach
// files outside the cache folder.
QStringList CacheManager::removeContents(const QString& folder) const
{
    QStringList kept;
    // System is included so that broken symbolic links are listed too; otherwise they would stay
    // behind unreported.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        // The link test has to come first: isDir() follows links and is true for a link to a
        // folder, which would then be emptied.
        if (entry.isSymLink() || !entry.isDir()) {
            if (!disk_.remove(path))
                kept.append(entry.fileName());
        } else {
            const QStringList inside = removeContents(path);
            for (const QString& name : inside)
                kept.append(entry.fileName() + '/' + name);
            // A folder is removed only once nothing is left inside. If "a.png" in "old" stays, the
            // result names "old/a.png" and not "old" itself.
            if (inside.isEmpty() && !QDir().rmdir(path))
                kept.append(entry.fileName());
        }
    }
    return kept;
}

QStringList CacheManager::clearAll()
{
    QStringList kept;
    // The compressing of what the queued writes place comes first too, so
    // none of it lands in the folder after it was emptied.
    if (!diskQueue_.isCurrent() && !compactQueue_.isCurrent()) {
        // Skipped on the two queues' own threads, where draining would wait for the very task that
        // is running.
        diskQueue_.drain();
        compactQueue_.drain();
    }
    performDiskSync([this, &kept] {
        // Held until the in-memory state is cleared as well, so noteUnreadableRecord() cannot move
        // a record aside halfway through.
        std::scoped_lock placing(placeLock_);
        placedGenerations_.clear();
        kept = removeContents(cacheURL_);
        // Resetting readingAhead_ also stops a decode under way: performReadAhead() finds that the
        // id no longer matches and drops its pixels. The state is cleared even when some files
        // could not be deleted.
        withStateLock([this] {
            pendingSaves_.clear();
            recentlyWritten_.clear();
            readAhead_.reset();
            readingAhead_.reset();
            heldIDs_.clear();
            lastClosedID_.reset();
        });
    });
    if (kept.isEmpty())
        Logger::shared().info("Cache cleared");
    else
        Logger::shared().error(QStringLiteral("Cache not cleared: %1 file(s) could not be deleted from %2: %3")
                                   .arg(kept.size()).arg(cacheURL_, kept.join(QStringLiteral(", "))));
    return kept;
}
