#include "Cache/CacheManager.h"

#include "Core/Logger.h"
#include "Platform/AesGcm.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace {

QString idString(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

bool newestFirst(const CaptureMetadata& a, const CaptureMetadata& b)
{
    return a.timestamp > b.timestamp;
}

// Deletes what is inside `folder`. A symbolic link is removed itself, never
// followed, so clearing cannot reach files outside the cache folder.
void removeContents(const QString& folder)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !entry.isDir()) {
            QFile::remove(entry.absoluteFilePath());
        } else {
            removeContents(entry.absoluteFilePath());
            QDir().rmdir(entry.absoluteFilePath());
        }
    }
}

}  // namespace

// --- Shared steps

Result<CaptureMetadata> CacheManager::openMetadata(const QString& path, const SymmetricKey& key) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<CaptureMetadata>::failure(file.errorString());
    const Result<QByteArray> plaintext = AesGcm::open(file.readAll(), key);
    if (!plaintext)
        return plaintext.forward<CaptureMetadata>();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*plaintext, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Result<CaptureMetadata>::failure(parseError.errorString());
    return CaptureMetadata::fromJson(document.object());
}

QString CacheManager::locateImage(const QUuid& id) const
{
    const QString base = cacheURL_ + '/' + idString(id);
    const QString heic = base + QStringLiteral(".heic");
    return QFileInfo::exists(heic) ? heic : base + QStringLiteral(".png");
}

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

std::optional<CacheEntry> CacheManager::restoreLastClosed(const SymmetricKey& key)
{
    if (auto pending = consumePendingLastClosed()) {
        Logger::shared().info("Restored from pending saves: " + idString(pending->metadata.id));
        return pending;
    }
    if (auto id = currentLastClosedID()) {
        if (auto entry = restore(*id, key))
            return entry;
        // Its write failed: rather than nothing, offer the newest capture kept.
    }
    return getMostRecentEntry(key);
}

std::optional<CacheEntry> CacheManager::restore(const QUuid& id, const SymmetricKey& key)
{
    if (auto pending = pendingSave(id))
        return pending;
    const QString name = idString(id);
    const QString imagePath = locateImage(id);
    const QString metadataPath = cacheURL_ + '/' + name + QStringLiteral(".json");
    if (!QFileInfo::exists(imagePath) || !QFileInfo::exists(metadataPath)) {
        Logger::shared().warning("Cache entry not found: " + name);
        return std::nullopt;
    }
    const Result<CaptureMetadata> metadata = openMetadata(metadataPath, key);
    if (!metadata) {
        Logger::shared().warning("Failed to restore cache entry " + name + ": " + metadata.error());
        return std::nullopt;
    }
    QImageReader reader(imagePath);
    const QImage image = reader.read();
    if (image.isNull()) {
        Logger::shared().warning("Failed to load cached image for id " + name);
        return std::nullopt;
    }
    clearLastClosedID(id);
    Logger::shared().info("Restored screenshot: " + name + " (kept in cache)");
    return CacheEntry{*metadata, image};
}

std::optional<CacheEntry> CacheManager::getMostRecentEntry(const SymmetricKey& key)
{
    const QList<CacheEntry> pending = pendingSavesSnapshot();
    if (!pending.isEmpty()) {
        return *std::max_element(pending.begin(), pending.end(), [](const CacheEntry& a, const CacheEntry& b) {
            return a.metadata.timestamp < b.metadata.timestamp;
        });
    }
    const auto entries = getAllEntries(key);
    if (entries.isEmpty())
        return std::nullopt;
    const auto newest = std::max_element(entries.begin(), entries.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
    return restore(newest->first, key);
}

// --- Listing

QList<QPair<QUuid, QDateTime>> CacheManager::getAllEntries(const SymmetricKey& key)
{
    QList<QPair<QUuid, QDateTime>> entries;
    for (const CacheEntry& pending : pendingSavesSnapshot())
        entries.append({pending.metadata.id, pending.metadata.timestamp});
    for (const QString& path : metadataFiles()) {
        if (const auto metadata = openMetadata(path, key))
            entries.append({metadata->id, metadata->timestamp});
    }
    return entries;
}

QList<CaptureMetadata> CacheManager::getAllCachedMetadata(const SymmetricKey& key)
{
    QList<CaptureMetadata> records;
    for (const CacheEntry& pending : pendingSavesSnapshot())
        records.append(pending.metadata);
    bool listed = false;
    const QStringList files = metadataFiles(&listed);
    if (!listed)
        Logger::shared().error("Failed to list cache directory: The folder " + cacheURL_ + " cannot be read.");
    for (const QString& path : files) {
        if (const auto metadata = openMetadata(path, key))
            records.append(*metadata);
    }
    std::stable_sort(records.begin(), records.end(), newestFirst);
    return records;
}

std::optional<QImage> CacheManager::getCachedImage(const QUuid& id)
{
    if (auto pending = pendingSave(id))
        return pending->image;
    QImageReader reader(locateImage(id));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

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
    return !metadataFiles().isEmpty();
}

qint64 CacheManager::getCacheSize()
{
    qint64 total = 0;
    for (const QFileInfo& entry : QDir(cacheURL_).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        total += entry.size();
    return total;
}

int CacheManager::getCacheEntryCount()
{
    return int(metadataFiles().size());
}

// --- Clearing

void CacheManager::clearAll()
{
    performDiskSync([this] {
        removeContents(cacheURL_);
        withStateLock([this] {
            pendingSaves_.clear();
            lastClosedID_.reset();
        });
    });
    Logger::shared().info("Cache cleared");
}
