#pragma once

#include "Cache/CacheDisk.h"
#include "Cache/CacheEntry.h"
#include "Core/Result.h"
#include "Platform/SerialQueue.h"
#include "Platform/SymmetricKey.h"

#include <QHash>
#include <QIODevice>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

// The on-disk cache of closed captures. Each capture is two files in one flat,
// user-only folder: U.png, the image, and U.json, its record sealed with
// AES-GCM under a key that every call which writes or opens a record brings
// along (the cache never keeps one). Writes run on one serial disk queue;
// until a write has finished, the capture is served from memory. A write puts
// the image in place uncompressed, so that the capture is on disk within
// milliseconds of its close; compressing it afterwards runs on a queue of its
// own, so the next close is never written behind it. Its files are written,
// moved into place, removed and read back, and its images compressed,
// through the CacheDisk it is given.
//
// All public calls but clearAll() return without waiting for the disk queue.
class CacheManager {
public:
    static constexpr int maximumCachedCaptures = 50;
    // Largest files read back: a record holds strokes (a few kilobytes to a
    // few megabytes), an image one capture of the largest desktops.
    static constexpr qint64 maximumRecordBytes = 16 * 1024 * 1024;
    static constexpr qint64 maximumImageBytes = 512 * 1024 * 1024;
    // The captures written last stay in memory too, so restoring one of them
    // never waits for a PNG to decode: at most this many, of at most this
    // many bytes together.
    static constexpr int recentInMemoryCount = 3;
    static constexpr qint64 recentInMemoryBytes = 100 * 1024 * 1024;

    // The program's cache, in the data folder's "Cache" folder, on the disk
    // as it is.
    static CacheManager& shared();
    static QString defaultCacheFolder();

    // `disk` must outlive the cache.
    CacheManager(QString cacheFolder, CacheDisk& disk);
    ~CacheManager();  // finishes every queued write and its compressing first

    CacheManager(const CacheManager&) = delete;
    CacheManager& operator=(const CacheManager&) = delete;

    const QString& cacheURL() const { return cacheURL_; }

    // --- Writing (CacheManager.cpp)
    // Registers the capture as pending and as the last closed one, queues its
    // disk write and returns at once. A write that fails is logged and handed,
    // with its reason, to the write-failure handler.
    void save(const CaptureMetadata& metadata, const QImage& image, const SymmetricKey& key);

    // Keeps a capture that cannot be sealed yet (the key has not come) in
    // memory as pending and as the last closed one, without writing it.
    void hold(const CaptureMetadata& metadata, const QImage& image);
    // Queues the write of every held capture under `key`.
    void writeHeld(const SymmetricKey& key);
    // Asks `keySource` for the key on the disk queue, as the next write, and
    // writes every capture held then under it there; the captures stay held
    // when it gives none. For the end of the program, whose thread must not
    // wait for a key source (it may read the disk).
    void writeHeld(const std::function<std::optional<SymmetricKey>()>& keySource);
    // Captures held and not yet queued for writing.
    int heldCount();

    // Called on the disk queue with a capture that could not be written and
    // the reason; the cache no longer holds it, so the handler must.
    using WriteFailureHandler = std::function<void(const CacheEntry& entry, const QString& reason)>;
    void setWriteFailureHandler(WriteFailureHandler handler);

    // --- Reading (CacheManager+Reads.cpp)
    // What a read met and could not give back, so the user can be told: the
    // cached captures whose record or image could not be read, and where the
    // records that are damaged beyond any key were set aside (moved out of
    // the listing under a name of their own, see DamagedFiles). A record
    // sealed under another key stays where it is: that key may come back.
    struct Unreadable {
        QStringList captures;  // record or image paths, each once
        QStringList setAsideAs;
        int count() const { return int(captures.size()); }
    };
    // Each read below adds what it could not read to `unreadable` when given.
    std::optional<CacheEntry> restoreLastClosed(const SymmetricKey& key, Unreadable* unreadable = nullptr);
    std::optional<CacheEntry> restore(const QUuid& id, const SymmetricKey& key, Unreadable* unreadable = nullptr);
    // Records of pending and cached captures, newest capture time first. Not
    // de-duplicated: a capture whose write ends during the call may be listed
    // twice, so callers skip identifiers they have already opened.
    QList<CaptureMetadata> getAllCachedMetadata(const SymmetricKey& key, Unreadable* unreadable = nullptr);
    std::optional<QImage> getCachedImage(const QUuid& id, Unreadable* unreadable = nullptr);
    QList<CacheEntry> getAllCachedEntries(const SymmetricKey& key);
    // The last closed capture when memory holds it whole: still pending, or
    // written lately and still on disk. No record is opened and no image
    // decoded, so the GUI thread may ask; nothing when the capture must be
    // read from the disk (restoreLastClosed() does, and says what it meets).
    std::optional<CacheEntry> restoreLastClosedInMemory();
    // What memory holds, without a key: pending and held captures, and the
    // last closed one of them first when it is still there.
    std::optional<CacheEntry> restoreLastClosedFromMemory();
    QList<CacheEntry> pendingEntries() { return pendingSavesSnapshot(); }
    bool hasAnyCachedEntries();
    qint64 getCacheSize();
    int getCacheEntryCount();
    void cleanup() {}

    // --- Reading ahead (CacheManager+ReadAhead.cpp)
    // After a start, decodes on a thread of its own the image of the capture
    // whose record was written last, so that restoring it does not wait for
    // its PNG. It opens no record and takes no key (asking for the key at
    // start can open a keyring prompt): the image waits, unnamed to the user,
    // until a restore that opens its record asks for it. It restores nothing,
    // and it counts against the memory bound of the captures written last.
    // `done`, if given, runs on the read-ahead thread once it has finished,
    // whatever it found.
    void readAheadNewest(std::function<void()> done = {});
    // Waits until a read-ahead started earlier has finished (tests, benchmarks).
    void waitForReadAhead();

    // --- Clearing (CacheManager+Reads.cpp)
    // Waits for every write queued before it (and its compressing), then
    // empties the folder. Returns the names of what could not be deleted
    // (empty when all went).
    QStringList clearAll();

    // Waits until every queued write, and the compressing of its image, has
    // finished (tests, benchmarks).
    void waitForPendingWrites();
    // Waits for at most `timeout` (a session that ends will not wait for
    // long) until every queued capture is in place on disk; false when writes
    // were still queued then. Compressing may still go on.
    bool waitForPendingWrites(std::chrono::milliseconds timeout);
    // Waits for at most `timeout` until the compressing of the captures
    // written so far has finished; false when it still runs.
    bool waitForCompressing(std::chrono::milliseconds timeout);
    // How far the writes and the compressing of the captures have come: the
    // bytes handed to the disk and made by compressing, in all. It grows
    // while they move, however slowly, and stands still while they do.
    quint64 writeProgress() const { return writeProgress_; }

private:
    struct PendingSave {
        CacheEntry entry;
        quint64 generation = 0;
    };
    struct Files {
        QString image;     // U.png (U.heic while useHEIC)
        QString metadata;  // U.json
        QString png;       // U.png
    };

    // State, always under stateLock_ (CacheManager.cpp)
    template <typename Body>
    auto withStateLock(Body&& body)
    {
        std::scoped_lock lock(stateLock_);
        return body();
    }
    quint64 setPendingSave(const CacheEntry& entry, bool isLastClosed);
    void removePendingSave(const QUuid& id, quint64 generation);
    std::optional<CacheEntry> pendingSave(const QUuid& id);
    QList<CacheEntry> pendingSavesSnapshot();
    std::optional<CacheEntry> consumePendingLastClosed();
    std::optional<QUuid> currentLastClosedID();
    void clearLastClosedID(const QUuid& id);
    void rememberWritten(const CacheEntry& entry);
    std::optional<CacheEntry> recentlyWritten(const QUuid& id);
    qint64 recentlyWrittenBytes() const;  // with stateLock_ held

    // Reading ahead (CacheManager+ReadAhead.cpp)
    struct ReadAhead {
        QUuid id;
        QImage image;  // already in the form an open capture keeps
    };
    void performReadAhead();
    // The read-ahead image of `id`, handed over once.
    std::optional<QImage> takeReadAhead(const QUuid& id);
    void performDiskSync(const std::function<void()>& body);

    // Disk work (CacheManager.cpp)
    Files filesFor(const QUuid& id) const;
    void writeEntry(const CaptureMetadata& metadata, const QImage& image, const SymmetricKey& key,
                    const Files& files, quint64 generation);
    QList<PendingSave> takeHeld();  // no longer held: queued or written
    // Writes `bytes` beside `target` a part at a time, each counted as it goes.
    Result<QString> writeBytesBeside(const QString& target, const QByteArray& bytes, SafeFile::Sync sync);
    // The writer `write` of a file, counting what it takes.
    SafeFile::Writer counted(const SafeFile::Writer& write);
    // Renames the written temporary files into place; each name is cleared
    // once its file is placed, so the caller removes only what was not.
    QString placeFiles(QString& imageFile, QString& metadataFile, const Files& files);
    Result<QByteArray> encodeImage(const QImage& image);
    // Removes a temporary file that will not be placed.
    void discard(const QString& temporary);
    // On the compressing queue.
    void compactImage(const QImage& image, const Files& files, quint64 generation);
    // Only while placeLock_ is held: whether the write of `generation` is
    // still the one in place for `id`.
    bool isPlaced(const QUuid& id, quint64 generation) const;
    static void syncFiles(const Files& files);  // both files and their folder
    void pruneCache(const QUuid& justWritten);
    void removeLeftoverTemporaryFiles();
    void reportWriteFailure(const CaptureMetadata& metadata, const QImage& image, const QString& reason);

    // Reading helpers (CacheManager+Reads.cpp)
    // `anotherKey`: set when the record opened under no key of ours (sealed
    // under another key, or altered) rather than being damaged.
    Result<CaptureMetadata> openMetadata(const QString& path, const SymmetricKey& key, bool* anotherKey = nullptr) const;
    // Counts a record that did not open, and sets it aside when it is
    // damaged beyond any key; a record that is gone (pruned meanwhile) is
    // neither.
    void noteUnreadableRecord(const QString& path, const SymmetricKey& key, Unreadable* unreadable);
    QString locateImage(const QUuid& id) const;
    Result<QImage> readImage(const QString& path) const;
    QStringList removeContents(const QString& folder) const;
    std::optional<CacheEntry> getMostRecentEntry(const SymmetricKey& key, Unreadable* unreadable);
    QList<QPair<QUuid, QDateTime>> getAllEntries(const SymmetricKey& key, Unreadable* unreadable);
    QStringList metadataFiles(bool* listed = nullptr) const;

    const QString cacheURL_;
    CacheDisk& disk_;
    const bool useHEIC_ = false;
    std::mutex stateLock_;
    QHash<QUuid, PendingSave> pendingSaves_;
    std::optional<QUuid> lastClosedID_;
    QSet<QUuid> heldIDs_;
    QList<CacheEntry> recentlyWritten_;  // oldest first
    std::optional<ReadAhead> readAhead_;  // counted as older than any of them
    // The capture being read ahead; cleared when it is cached again or the
    // cache is cleared meanwhile, so that its old pixels are not kept.
    std::optional<QUuid> readingAhead_;
    quint64 nextGeneration_ = 1;
    std::atomic<quint64> writeProgress_{0};
    // Held while files are moved into place or removed, so that compressing
    // an image never puts it back after its capture was written anew, pruned
    // or cleared.
    mutable std::mutex placeLock_;
    QHash<QUuid, quint64> placedGenerations_;  // under placeLock_
    WriteFailureHandler writeFailureHandler_;  // under stateLock_
    // The last members: destroyed first, so queued work finishes while the
    // rest of the manager still exists. Reading ahead has a thread of its
    // own, so a capture closed meanwhile is never written behind a decode.
    SerialQueue readAheadQueue_{QStringLiteral("com.pelloquin.cache.read-ahead")};
    SerialQueue compactQueue_{QStringLiteral("com.pelloquin.cache.compact")};
    SerialQueue diskQueue_{QStringLiteral("com.pelloquin.cache.disk")};
};
