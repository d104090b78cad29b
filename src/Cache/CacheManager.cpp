#include "Cache/CacheManager.h"

#include "Core/ImageConversion.h"
#include "Core/Logger.h"
#include "Platform/AesGcm.h"
#include "Platform/FileTimes.h"
#include "Platform/PngEncoder.h"
#include "Platform/SafeFile.h"
#include "Platform/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QBuffer>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace {

QString idString(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// A rename is on disk only once its folder is: without this a power loss
// can take back a capture the log already called cached.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// A buffer that counts what is written into it as it comes.
class CountingBuffer : public QBuffer {
public:
    CountingBuffer(QByteArray* bytes, std::atomic<quint64>& count) : QBuffer(bytes), count_(count) {}

protected:
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 written = QBuffer::writeData(data, size);
        if (written > 0)
            count_ += quint64(written);
        return written;
    }

private:
    std::atomic<quint64>& count_;
};

// What the cache writes goes to the disk a part at a time, so that a slow
// disk's progress shows while it takes a large image.
constexpr qsizetype writePart = 64 * 1024;

}  // namespace

// --- Construction

CacheManager& CacheManager::shared()
{
    static CacheDisk disk;
    static CacheManager manager(defaultCacheFolder(), disk);
    return manager;
}

QString CacheManager::defaultCacheFolder()
{
    return XdgPaths::appDataDir() + QStringLiteral("/Cache");
}

CacheManager::CacheManager(QString cacheFolder, CacheDisk& disk)
    : cacheURL_(std::move(cacheFolder))
    , disk_(disk)
{
    XdgPaths::ensureUserOnlyDir(cacheURL_);  // a failure shows at the first write, which tries again
    diskQueue_.async([this] { removeLeftoverTemporaryFiles(); });
}

CacheManager::~CacheManager()
{
    diskQueue_.drain();
    compactQueue_.drain();
}

void CacheManager::waitForPendingWrites()
{
    diskQueue_.drain();  // queues the compressing of what it placed
    compactQueue_.drain();
}

bool CacheManager::waitForPendingWrites(std::chrono::milliseconds timeout)
{
    return diskQueue_.drain(timeout);
}

bool CacheManager::waitForCompressing(std::chrono::milliseconds timeout)
{
    return compactQueue_.drain(timeout);
}

void CacheManager::setWriteFailureHandler(WriteFailureHandler handler)
{
    withStateLock([&] { writeFailureHandler_ = std::move(handler); });
}

void CacheManager::reportWriteFailure(const CaptureMetadata& metadata, const QImage& image, const QString& reason)
{
    const WriteFailureHandler handler = withStateLock([this] { return writeFailureHandler_; });
    if (handler)
        handler(CacheEntry{metadata, image}, reason);
}

// Only one instance runs per profile, so at start every temporary file in the
// folder ("."-prefixed) is what a crash or a power loss left of a write.
void CacheManager::removeLeftoverTemporaryFiles()
{
    const QFileInfoList entries = QDir(cacheURL_).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(QLatin1Char('.')) && disk_.remove(entry.absoluteFilePath()))
            Logger::shared().info("Removed a file left by an interrupted cache write: " + entry.fileName());
    }
}

// --- The write road

void CacheManager::save(const CaptureMetadata& metadata, const QImage& image, const SymmetricKey& key)
{
    const Files files = filesFor(metadata.id);
    const quint64 generation = setPendingSave(CacheEntry{metadata, image}, true);
    withStateLock([&] { heldIDs_.remove(metadata.id); });
    diskQueue_.async([this, metadata, image, key, files, generation] {
        writeEntry(metadata, image, key, files, generation);
    });
}

void CacheManager::hold(const CaptureMetadata& metadata, const QImage& image)
{
    setPendingSave(CacheEntry{metadata, image}, true);
    withStateLock([&] { heldIDs_.insert(metadata.id); });
    Logger::shared().warning("Holding a closed capture in memory until the cache key comes: " + idString(metadata.id));
}

void CacheManager::writeHeld(const SymmetricKey& key)
{
    for (const PendingSave& pending : takeHeld()) {
        const CacheEntry entry = pending.entry;
        const Files files = filesFor(entry.metadata.id);
        const quint64 generation = pending.generation;
        diskQueue_.async([this, entry, key, files, generation] {
            writeEntry(entry.metadata, entry.image, key, files, generation);
        });
    }
}

// The captures are written right here, on the disk queue, rather than queued
// behind the writes that came meanwhile: whoever waits for the queue waits
// for them too.
void CacheManager::writeHeld(const std::function<std::optional<SymmetricKey>()>& keySource)
{
    diskQueue_.async([this, keySource] {
        const std::optional<SymmetricKey> key = keySource();
        if (!key)
            return;
        for (const PendingSave& pending : takeHeld())
            writeEntry(pending.entry.metadata, pending.entry.image, *key, filesFor(pending.entry.metadata.id), pending.generation);
    });
}

QList<CacheManager::PendingSave> CacheManager::takeHeld()
{
    return withStateLock([this] {
        QList<PendingSave> taken;
        for (const QUuid& id : std::as_const(heldIDs_)) {
            const auto found = pendingSaves_.constFind(id);
            if (found != pendingSaves_.constEnd())
                taken.append(*found);
        }
        heldIDs_.clear();
        return taken;
    });
}

int CacheManager::heldCount()
{
    return withStateLock([this] { return int(heldIDs_.size()); });
}

CacheManager::Files CacheManager::filesFor(const QUuid& id) const
{
    const QString base = cacheURL_ + '/' + idString(id);
    Files files;
    files.image = base + (useHEIC_ ? QStringLiteral(".heic") : QStringLiteral(".png"));
    files.metadata = base + QStringLiteral(".json");
    files.png = base + QStringLiteral(".png");
    return files;
}

// Both files are written to temporary names first and renamed into place only
// once both are complete, image first. Whatever fails, only the temporary files
// go: a capture cached earlier under the same identifier stays whole.
void CacheManager::writeEntry(const CaptureMetadata& metadata, const QImage& image, const SymmetricKey& key,
                              const Files& files, quint64 generation)
{
    const QString id = idString(metadata.id);
    disk_.makeFolder(cacheURL_);  // a failure shows as the write's own

    // The capture reaches the folder first as a stored (uncompressed) PNG,
    // streamed to the file row by row: no compressing, and no full-size
    // buffer, whose fresh memory alone cost more than the writing (on a
    // virtual machine, tens of milliseconds for every 8 MB). Once both files
    // are in place the image is compressed and replaced on the compressing
    // queue, and everything is synced. Each write is checked by SafeFile, so
    // a full disk is reported in the system's words ("No space left on
    // device") and never as done.
    Result<QString> written = disk_.writeBeside(
        files.image,
        [this, &image](const SafeFile::Writer& write) { return PngEncoder::encodeStored(image, counted(write)); },
        QStringLiteral("The image could not be encoded."), SafeFile::Sync::later);
    bool compressed = false;
    if (!written) {
        // Compressed, the image may still fit where the stored one did not.
        const Result<QByteArray> compact = encodeImage(image);
        written = compact ? writeBytesBeside(files.image, *compact, SafeFile::Sync::later) : compact.forward<QString>();
        compressed = bool(written);
    }
    if (!written) {
        Logger::shared().warning("Failed to save cache image: " + id + ": " + written.error());
        removePendingSave(metadata.id, generation);
        reportWriteFailure(metadata, image, written.error());
        return;
    }
    QString imageFile = *written;

    // A number JSON cannot hold would make a record that never reads back.
    QString failure = metadata.encodingError();
    QString metadataFile;
    if (failure.isEmpty()) {
        const QByteArray plaintext = QJsonDocument(metadata.toJson()).toJson(QJsonDocument::Indented);
        const Result<QByteArray> sealed = AesGcm::seal(plaintext, key);
        const Result<QString> record =
            sealed ? writeBytesBeside(files.metadata, *sealed, SafeFile::Sync::later) : sealed.forward<QString>();
        if (record)
            metadataFile = *record;
        else
            failure = record.error();
    }
    if (failure.isEmpty()) {
        std::scoped_lock placing(placeLock_);
        failure = placeFiles(imageFile, metadataFile, files);
        if (failure.isEmpty())
            placedGenerations_.insert(metadata.id, generation);
    }
    if (!failure.isEmpty()) {
        Logger::shared().error("Failed to save cache metadata: " + failure);
        discard(imageFile);
        discard(metadataFile);
        removePendingSave(metadata.id, generation);
        reportWriteFailure(metadata, image, failure);
        return;
    }
    Logger::shared().info("Cached screenshot: " + id + " (Encrypted)");
    // Kept from here on in a form with memory of its own: a capture closed
    // straight after it was taken may still show the screen grab's shared
    // memory, which the next grab wants back, not three closes and a
    // compression later.
    const QImage kept = ImageConversion::compactForKeeping(image);
    rememberWritten(CacheEntry{metadata, kept});
    removePendingSave(metadata.id, generation);
    pruneCache(metadata.id);
    compactQueue_.async([this, kept, files, generation, compressed] {
        if (compressed)
            syncFiles(files);
        else
            compactImage(kept, files, generation);
    });
}

SafeFile::Writer CacheManager::counted(const SafeFile::Writer& write)
{
    return [this, &write](const char* data, qsizetype size) {
        for (qsizetype at = 0; at < size; at += writePart) {
            const qsizetype part = std::min(writePart, size - at);
            if (!write(data + at, part))
                return false;
            writeProgress_ += quint64(part);
        }
        return true;
    };
}

Result<QString> CacheManager::writeBytesBeside(const QString& target, const QByteArray& bytes, SafeFile::Sync sync)
{
    return disk_.writeBeside(
        target, [this, &bytes](const SafeFile::Writer& write) { return counted(write)(bytes.constData(), bytes.size()); },
        QString(), sync);
}

void CacheManager::discard(const QString& temporary)
{
    if (!temporary.isEmpty())
        disk_.remove(temporary);
}

// The image goes first, then the record. When a capture cached earlier is
// replaced and its record cannot follow, the earlier image goes back, so an
// image is never paired with another version's record.
QString CacheManager::placeFiles(QString& imageFile, QString& metadataFile, const Files& files)
{
    const bool replacing = QFileInfo::exists(files.metadata);
    QString previous;
    if (replacing && QFileInfo::exists(files.image)) {
        const QFileInfo image(files.image);
        previous = image.absolutePath() + "/." + image.fileName() + ".previous";
        const QByteArray previousName = QFile::encodeName(previous);
        ::unlink(previousName.constData());
        if (::link(QFile::encodeName(files.image).constData(), previousName.constData()) != 0)
            return QStringLiteral("Cannot keep the earlier image while it is replaced.");
    }
    if (!disk_.moveIntoPlace(imageFile, files.image)) {
        discard(previous);
        return QStringLiteral("Cannot move the image into place.");
    }
    imageFile.clear();  // in place: no longer the write's to remove
    if (!disk_.moveIntoPlace(metadataFile, files.metadata)) {
        if (!previous.isEmpty())
            disk_.moveIntoPlace(previous, files.image);
        else if (!replacing)
            disk_.remove(files.image);  // an image no record names is of no use
        syncFolder(cacheURL_);
        return QStringLiteral("Cannot move the record into place.");
    }
    metadataFile.clear();
    discard(previous);
    return {};  // the folder is synced once the image is compacted
}

// Replaces the stored image placed by the write of `generation` with its
// compressed form (the same pixels), synced before the rename, unless its
// capture was written anew, pruned or cleared meanwhile. When compressing
// fails (a full disk) the stored image stays: larger, and just as readable.
// Either way the capture's files are synced.
void CacheManager::compactImage(const QImage& image, const Files& files, quint64 generation)
{
    // Nobody waits for the compressed form (the capture is whole on disk
    // already), and it took a core's worth of processor time for a few
    // hundred milliseconds after each close, just when the user may restore
    // the capture: it gets what time the interface leaves over. The
    // encoder's strip threads inherit the priority.
    static thread_local const bool yielding = setpriority(PRIO_PROCESS, id_t(gettid()), 19) == 0;
    Q_UNUSED(yielding);
    const QUuid id = QUuid::fromString(QFileInfo(files.metadata).completeBaseName());
    const Result<QByteArray> compact = encodeImage(image);
    const Result<QString> written = compact ? writeBytesBeside(files.image, *compact, SafeFile::Sync::beforePlacing)
                                            : compact.forward<QString>();
    if (!written) {
        Logger::shared().warning("Kept the uncompressed cache image " + QFileInfo(files.image).fileName() + ": " + written.error());
        syncFiles(files);
        return;
    }
    {
        std::scoped_lock placing(placeLock_);
        if (!isPlaced(id, generation) || !disk_.moveIntoPlace(*written, files.image)) {
            discard(*written);
            return;  // a newer write, pruning or clearing has the last word
        }
    }
    SafeFile::syncFile(files.metadata);
    SafeFile::syncFolderOf(files.metadata);
}

void CacheManager::syncFiles(const Files& files)
{
    SafeFile::syncFile(files.image);
    SafeFile::syncFile(files.metadata);
    SafeFile::syncFolderOf(files.metadata);
}

bool CacheManager::isPlaced(const QUuid& id, quint64 generation) const
{
    const auto found = placedGenerations_.constFind(id);
    return found != placedGenerations_.constEnd() && *found == generation;
}

Result<QByteArray> CacheManager::encodeImage(const QImage& image)
{
    QByteArray bytes;
    CountingBuffer buffer(&bytes, writeProgress_);
    buffer.open(QIODevice::WriteOnly);
    if (!disk_.compress(image, buffer))  // there is no HEIC writer here
        return Result<QByteArray>::failure(QStringLiteral("The image could not be encoded."));
    return bytes;
}

// Keeps the most recently written captures: newest file first by creation time
// (modification time where the file system keeps none), ties by name. The
// capture just written always stays, whatever its file's time says.
void CacheManager::pruneCache(const QUuid& justWritten)
{
    struct Candidate {
        QString path;
        QString name;
        std::optional<std::chrono::nanoseconds> time;
    };
    bool listed = false;
    const QStringList files = metadataFiles(&listed);
    if (!listed || files.size() <= maximumCachedCaptures)
        return;
    std::vector<Candidate> candidates;
    candidates.reserve(size_t(files.size()));
    for (const QString& path : files)
        candidates.push_back({path, QFileInfo(path).fileName(), FileTimes::birthOrModificationTime(path)});
    const QString keep = idString(justWritten) + QStringLiteral(".json");
    std::sort(candidates.begin(), candidates.end(), [&keep](const Candidate& a, const Candidate& b) {
        if ((a.name == keep) != (b.name == keep))
            return a.name == keep;
        if (a.time != b.time)
            return a.time > b.time;  // an unknown time sorts last
        return a.name < b.name;
    });
    std::scoped_lock placing(placeLock_);
    for (size_t index = maximumCachedCaptures; index < candidates.size(); ++index) {
        const QString base = candidates[index].path.chopped(int(strlen(".json")));
        placedGenerations_.remove(QUuid::fromString(QFileInfo(base).fileName()));
        disk_.remove(candidates[index].path);
        disk_.remove(base + QStringLiteral(".heic"));
        disk_.remove(base + QStringLiteral(".png"));
    }
}

// --- State

quint64 CacheManager::setPendingSave(const CacheEntry& entry, bool isLastClosed)
{
    return withStateLock([&] {
        const quint64 generation = nextGeneration_++;
        pendingSaves_.insert(entry.metadata.id, PendingSave{entry, generation});
        if (readAhead_ && readAhead_->id == entry.metadata.id)
            readAhead_.reset();  // the capture is in memory as it is now
        if (readingAhead_ == entry.metadata.id)
            readingAhead_.reset();
        if (isLastClosed)
            lastClosedID_ = entry.metadata.id;
        return generation;
    });
}

// Only the write that registered the entry may remove it: a capture saved
// again while its earlier write ran keeps its newer entry until that is written.
void CacheManager::removePendingSave(const QUuid& id, quint64 generation)
{
    withStateLock([&] {
        auto found = pendingSaves_.find(id);
        if (found != pendingSaves_.end() && found->generation == generation)
            pendingSaves_.erase(found);
    });
}

std::optional<CacheEntry> CacheManager::pendingSave(const QUuid& id)
{
    return withStateLock([&]() -> std::optional<CacheEntry> {
        auto found = pendingSaves_.constFind(id);
        if (found == pendingSaves_.constEnd())
            return std::nullopt;
        return found->entry;
    });
}

QList<CacheEntry> CacheManager::pendingSavesSnapshot()
{
    return withStateLock([&] {
        QList<CacheEntry> entries;
        entries.reserve(pendingSaves_.size());
        for (const PendingSave& pending : std::as_const(pendingSaves_))
            entries.append(pending.entry);
        return entries;
    });
}

std::optional<CacheEntry> CacheManager::consumePendingLastClosed()
{
    return withStateLock([&]() -> std::optional<CacheEntry> {
        if (!lastClosedID_)
            return std::nullopt;
        auto found = pendingSaves_.constFind(*lastClosedID_);
        if (found == pendingSaves_.constEnd())
            return std::nullopt;
        lastClosedID_.reset();
        return found->entry;
    });
}

std::optional<QUuid> CacheManager::currentLastClosedID()
{
    return withStateLock([&] { return lastClosedID_; });
}

void CacheManager::clearLastClosedID(const QUuid& id)
{
    withStateLock([&] {
        if (lastClosedID_ == id)
            lastClosedID_.reset();
    });
}

void CacheManager::rememberWritten(const CacheEntry& entry)
{
    withStateLock([&] {
        recentlyWritten_.removeIf([&](const CacheEntry& kept) { return kept.metadata.id == entry.metadata.id; });
        recentlyWritten_.append(entry);
        qint64 bytes = recentlyWrittenBytes();
        if (readAhead_ && bytes > recentInMemoryBytes) {
            bytes -= readAhead_->image.sizeInBytes();
            readAhead_.reset();  // the oldest kept
        }
        while (!recentlyWritten_.isEmpty()
               && (recentlyWritten_.size() > recentInMemoryCount || bytes > recentInMemoryBytes)) {
            bytes -= recentlyWritten_.first().image.sizeInBytes();
            recentlyWritten_.removeFirst();
        }
    });
}

qint64 CacheManager::recentlyWrittenBytes() const
{
    qint64 bytes = readAhead_ ? readAhead_->image.sizeInBytes() : 0;
    for (const CacheEntry& kept : recentlyWritten_)
        bytes += kept.image.sizeInBytes();
    return bytes;
}

std::optional<CacheEntry> CacheManager::recentlyWritten(const QUuid& id)
{
    return withStateLock([&]() -> std::optional<CacheEntry> {
        for (const CacheEntry& kept : std::as_const(recentlyWritten_)) {
            if (kept.metadata.id == id)
                return kept;
        }
        return std::nullopt;
    });
}

void CacheManager::performDiskSync(const std::function<void()>& body)
{
    diskQueue_.sync(body);  // inline when already on the disk queue
}
