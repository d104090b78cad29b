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
#include <QImageWriter>
#include <QJsonDocument>
#include <QBuffer>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

QString idString(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// zlib's fastest levels: against the default level, a photo-like capture
// encodes about six times faster for a file about a fifth larger, and a
// screen-like one a fifth faster (bench/ExportBench, bench/CacheBench).
constexpr int cachePngQuality = 80;

// Removes a temporary file that will not be placed.
void discard(const QString& temporary)
{
    if (!temporary.isEmpty())
        ::unlink(QFile::encodeName(temporary).constData());
}

// rename(2) replaces the target in one step; QFile::rename refuses to.
bool moveIntoPlace(const QString& temporary, const QString& target)
{
    return std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0;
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

}  // namespace

// --- Construction

CacheManager& CacheManager::shared()
{
    static CacheManager manager(defaultCacheFolder());
    return manager;
}

QString CacheManager::defaultCacheFolder()
{
    return XdgPaths::appDataDir() + QStringLiteral("/Cache");
}

CacheManager::CacheManager(QString cacheFolder)
    : cacheURL_(std::move(cacheFolder))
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

void CacheManager::useDiskSteps(CacheDiskSteps* steps)
{
    steps_ = steps;
}

CacheDiskSteps& CacheManager::steps() const
{
    static CacheDiskSteps nothingBesides;
    CacheDiskSteps* chosen = steps_;
    return chosen ? *chosen : nothingBesides;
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
        if (entry.fileName().startsWith(QLatin1Char('.')) && QFile::remove(entry.absoluteFilePath()))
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
    const QList<PendingSave> held = withStateLock([this] {
        QList<PendingSave> taken;
        for (const QUuid& id : std::as_const(heldIDs_)) {
            const auto found = pendingSaves_.constFind(id);
            if (found != pendingSaves_.constEnd())
                taken.append(*found);
        }
        heldIDs_.clear();
        return taken;
    });
    for (const PendingSave& pending : held) {
        const CacheEntry entry = pending.entry;
        const Files files = filesFor(entry.metadata.id);
        const quint64 generation = pending.generation;
        diskQueue_.async([this, entry, key, files, generation] {
            writeEntry(entry.metadata, entry.image, key, files, generation);
        });
    }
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
    steps().beforeWrite();
    const WriteFault fault = steps().writeFault();
    XdgPaths::ensureUserOnlyDir(cacheURL_);

    // The capture reaches the folder first as a stored (uncompressed) PNG,
    // streamed to the file row by row: no compressing, and no full-size
    // buffer, whose fresh memory alone cost more than the writing (on a
    // virtual machine, tens of milliseconds for every 8 MB). Once both files
    // are in place the image is compressed and replaced on the compressing
    // queue, and everything is synced. Each write is checked by SafeFile, so
    // a full disk is reported in the system's words ("No space left on
    // device") and never as done.
    QString imageFile;
    QString failure;
    bool compressed = false;
    if (fault == WriteFault::imageWrite) {
        failure = QStringLiteral("Simulated write failure.");
    } else {
        Result<QString> written = SafeFile::writeBesideFrom(
            files.image, [&image](const SafeFile::Writer& write) { return PngEncoder::encodeStored(image, write); },
            QStringLiteral("The image could not be encoded."), SafeFile::Access::userOnly, SafeFile::Sync::later);
        if (!written) {
            // Compressed, the image may still fit where the stored one did not.
            const Result<QByteArray> compact = encodeImage(image);
            written = compact ? SafeFile::writeBeside(files.image, *compact, SafeFile::Access::userOnly, SafeFile::Sync::later)
                              : compact.forward<QString>();
            compressed = bool(written);
        }
        if (written)
            imageFile = *written;
        else
            failure = written.error();
    }
    if (!failure.isEmpty()) {
        Logger::shared().warning("Failed to save cache image: " + id + ": " + failure);
        removePendingSave(metadata.id, generation);
        reportWriteFailure(metadata, image, failure);
        return;
    }
    if (fault == WriteFault::crashAfterImage)
        return;  // a dead process cleans up nothing: the temporary image stays

    // A number JSON cannot hold would make a record that never reads back.
    failure = metadata.encodingError();
    QString metadataFile;
    if (failure.isEmpty()) {
        const QByteArray plaintext = QJsonDocument(metadata.toJson()).toJson(QJsonDocument::Indented);
        const Result<QByteArray> sealed = AesGcm::seal(plaintext, key);
        const Result<QString> written =
            !sealed ? sealed.forward<QString>()
            : fault == WriteFault::metadataWrite
                ? Result<QString>::failure(QStringLiteral("Simulated write failure."))
                : SafeFile::writeBeside(files.metadata, *sealed, SafeFile::Access::userOnly, SafeFile::Sync::later);
        if (written)
            metadataFile = *written;
        else
            failure = written.error();
    }
    if (failure.isEmpty()) {
        std::scoped_lock placing(placeLock_);
        failure = placeFiles(imageFile, metadataFile, files, fault);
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
    if (fault == WriteFault::killedWhileCompacting)
        return;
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

// The image goes first, then the record. When a capture cached earlier is
// replaced and its record cannot follow, the earlier image goes back, so an
// image is never paired with another version's record.
QString CacheManager::placeFiles(QString& imageFile, QString& metadataFile, const Files& files, WriteFault fault)
{
    const bool replacing = QFileInfo::exists(files.metadata);
    QByteArray previous;
    if (replacing && QFileInfo::exists(files.image)) {
        const QFileInfo image(files.image);
        previous = QFile::encodeName(image.absolutePath() + "/." + image.fileName() + ".previous");
        ::unlink(previous.constData());
        if (::link(QFile::encodeName(files.image).constData(), previous.constData()) != 0)
            return QStringLiteral("Cannot keep the earlier image while it is replaced.");
    }
    if (!moveIntoPlace(imageFile, files.image)) {
        if (!previous.isEmpty())
            ::unlink(previous.constData());
        return QStringLiteral("Cannot move the image into place.");
    }
    imageFile.clear();  // in place: no longer the write's to remove
    if (fault == WriteFault::metadataRename || !moveIntoPlace(metadataFile, files.metadata)) {
        if (!previous.isEmpty())
            std::rename(previous.constData(), QFile::encodeName(files.image).constData());
        else if (!replacing)
            QFile::remove(files.image);  // an image no record names is of no use
        syncFolder(cacheURL_);
        return QStringLiteral("Cannot move the record into place.");
    }
    metadataFile.clear();
    if (!previous.isEmpty())
        ::unlink(previous.constData());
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
    steps().beforeCompaction();
    const Result<QByteArray> compact = encodeImage(image);
    const Result<QString> written = compact ? SafeFile::writeBeside(files.image, *compact, SafeFile::Access::userOnly)
                                            : compact.forward<QString>();
    if (!written) {
        Logger::shared().warning("Kept the uncompressed cache image " + QFileInfo(files.image).fileName() + ": " + written.error());
        syncFiles(files);
        return;
    }
    {
        std::scoped_lock placing(placeLock_);
        if (!isPlaced(id, generation) || !moveIntoPlace(*written, files.image)) {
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
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!saveImage(image, buffer))
        return Result<QByteArray>::failure(QStringLiteral("The image could not be encoded."));
    return bytes;
}

bool CacheManager::saveImage(const QImage& image, QIODevice& file)
{
    return savePNG(image, file);  // there is no HEIC writer here
}

bool CacheManager::savePNG(const QImage& image, QIODevice& file)
{
    QImageWriter writer(&file, "png");
    writer.setQuality(cachePngQuality);
    return writer.write(image);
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
        QFile::remove(candidates[index].path);
        QFile::remove(base + QStringLiteral(".heic"));
        QFile::remove(base + QStringLiteral(".png"));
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
