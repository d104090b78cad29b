#include "Cache/CacheManager.h"

#include "Core/Logger.h"
#include "Platform/AesGcm.h"
#include "support/ScriptedCacheDisk.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <vector>

namespace {

CaptureMetadata record(int secondsAfterNoon, QList<Stroke> strokes = {})
{
    return CaptureMetadata(QUuid::createUuid(), GlobalRect(100, 200, 64, 40), 7,
                           QDateTime(QDate(2026, 5, 1), QTime(12, 0), QTimeZone::utc()).addSecs(secondsAfterNoon),
                           1.5, 2.0, std::nullopt, std::move(strokes));
}

QList<Stroke> someStrokes()
{
    return {Stroke::line(ToolType::pen, {{0.1, 0.2}, {0.5, 0.6}}, CodableColor(1, 0, 0, 1), 6, 0.8),
            Stroke::line(ToolType::highlighter, {{0.3, 0.3}}, CodableColor(1, 1, 0, 0.5), 12, 0.4),
            Stroke::textLike(ToolType::text, {0.25, 0.75}, CodableColor(0, 0, 1, 1), QStringLiteral("Größe ✓"))};
}

// Opaque pattern with a few translucent pixels, so alpha must survive too.
QImage captureImage(int seed = 0)
{
    QImage image = TestEnvironment::patternImage(64, 40, seed);
    image.setPixel(3, 4, qRgba(10, 20, 30, 40));
    image.setPixel(60, 39, qRgba(200, 100, 0, 128));
    return image;
}

// Records compare by their stored form: what the cache promises to give back.
bool sameRecord(const CaptureMetadata& a, const CaptureMetadata& b)
{
    return a.toJson() == b.toJson();
}

QString logText()
{
    Logger::shared().waitForPendingWrites();
    QFile file(Logger::shared().getLogFileURL());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool samePixels(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

QString idString(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Copies every file of `from`, the hidden ones too, into the folder `to`:
// what a process that dies at that moment leaves on disk.
void copyFiles(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        QFile::copy(from + '/' + name, to + '/' + name);
}

// Holds the next write at its start until released, so a test sees a write
// before it runs.
class QueueHold {
public:
    explicit QueueHold(ScriptedCacheDisk& disk) { disk.holdNextWrite(release_.get_future().share()); }
    ~QueueHold() { release(); }
    void release()
    {
        if (!done_)
            release_.set_value();
        done_ = true;
    }

private:
    std::promise<void> release_;
    bool done_ = false;
};

class CacheManagerTests : public ::testing::Test {
protected:
    QString folder() const { return root.path() + "/Cache"; }
    std::unique_ptr<CacheManager> relaunch() { return std::make_unique<CacheManager>(folder(), disk); }
    QStringList filesInFolder() const
    {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir root;
    SymmetricKey key = SymmetricKey::generate();
    ScriptedCacheDisk disk;  // outlives every cache of the test
    std::unique_ptr<CacheManager> cache = std::make_unique<CacheManager>(folder(), disk);
};

}  // namespace

TEST_F(CacheManagerTests, ClosedCaptureComesBackFromMemoryAndLaterFromDiskBitForBit)
{
    const CaptureMetadata metadata = record(0, someStrokes());
    const QImage image = captureImage();
    {
        QueueHold hold(disk);
        cache->save(metadata, image, key);
        EXPECT_TRUE(cache->hasAnyCachedEntries());
        const auto fromMemory = cache->restoreLastClosed(key);
        ASSERT_TRUE(fromMemory);
        EXPECT_TRUE(sameRecord(fromMemory->metadata, metadata));
        EXPECT_EQ(fromMemory->image, image);
        EXPECT_TRUE(filesInFolder().isEmpty()) << "read went to disk before the write";
        EXPECT_FALSE(cache->restoreLastClosed(key)->metadata.id.isNull());  // pending entry still serves
    }
    cache->waitForPendingWrites();
    const QString name = idString(metadata.id);
    EXPECT_EQ(filesInFolder(), QStringList({name + ".json", name + ".png"}));
    EXPECT_EQ(QFileInfo(folder()).permissions() & 0x0077, 0) << "cache folder readable by others";

    // The record on disk is sealed: no readable identifier or text in it.
    QFile sealed(folder() + '/' + name + ".json");
    ASSERT_TRUE(sealed.open(QIODevice::ReadOnly));
    const QByteArray bytes = sealed.readAll();
    EXPECT_FALSE(bytes.contains(name.toLatin1()));
    const auto plaintext = AesGcm::open(bytes, key);
    ASSERT_TRUE(plaintext);
    EXPECT_TRUE(plaintext->contains("\n")) << "record is written pretty-printed";

    auto nextLaunch = relaunch();
    const auto fromDisk = nextLaunch->restoreLastClosed(key);
    ASSERT_TRUE(fromDisk);
    EXPECT_TRUE(sameRecord(fromDisk->metadata, metadata));
    EXPECT_EQ(fromDisk->metadata.annotations.size(), 3);
    EXPECT_TRUE(samePixels(fromDisk->image, image));
    // Restoring keeps the files, so the capture can come back again.
    EXPECT_TRUE(nextLaunch->restore(metadata.id, key));
    EXPECT_EQ(nextLaunch->getCacheEntryCount(), 1);
}

TEST_F(CacheManagerTests, ListsNewestFirstAndRestoresTheNewestAfterALaunch)
{
    EXPECT_FALSE(cache->hasAnyCachedEntries());
    EXPECT_FALSE(cache->restoreLastClosed(key));
    EXPECT_TRUE(cache->getAllCachedMetadata(key).isEmpty());

    const CaptureMetadata middle = record(60), newest = record(120), oldest = record(0);
    for (const CaptureMetadata& metadata : {middle, newest, oldest})
        cache->save(metadata, captureImage(int(metadata.timestamp.time().minute())), key);
    cache->waitForPendingWrites();

    auto nextLaunch = relaunch();
    QList<QUuid> listed;
    for (const CaptureMetadata& metadata : nextLaunch->getAllCachedMetadata(key))
        listed.append(metadata.id);
    EXPECT_EQ(listed, QList<QUuid>({newest.id, middle.id, oldest.id}));
    EXPECT_EQ(nextLaunch->getAllCachedEntries(key).size(), 3);
    EXPECT_EQ(nextLaunch->restoreLastClosed(key)->metadata.id, newest.id);
    // Closed last in the first run, but that memory does not survive a launch.
    EXPECT_EQ(cache->restoreLastClosed(key)->metadata.id, oldest.id);
    EXPECT_GT(nextLaunch->getCacheSize(), 0);
}

TEST_F(CacheManagerTests, RecordsSealedUnderAnotherKeyOrAlteredAreSkipped)
{
    const CaptureMetadata good = record(0), foreign = record(10), altered = record(20);
    cache->save(good, captureImage(1), key);
    cache->save(foreign, captureImage(2), SymmetricKey::generate());
    cache->save(altered, captureImage(3), key);
    cache->waitForPendingWrites();

    QFile file(folder() + '/' + idString(altered.id) + ".json");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
    file.seek(0);
    file.write(bytes);
    file.close();

    auto nextLaunch = relaunch();
    const auto listed = nextLaunch->getAllCachedMetadata(key);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().id, good.id);
    EXPECT_FALSE(nextLaunch->restore(foreign.id, key));
    EXPECT_FALSE(nextLaunch->restore(altered.id, key));
    EXPECT_TRUE(nextLaunch->restore(good.id, key));
    EXPECT_TRUE(nextLaunch->hasAnyCachedEntries());
    const QString log = logText();
    for (const QUuid& id : {foreign.id, altered.id})
        EXPECT_TRUE(log.contains("Failed to restore cache entry " + idString(id) + ": Authentication failed"))
            << log.toStdString();
    EXPECT_EQ(nextLaunch->getCacheEntryCount(), 3);
}

// With the newest records damaged, a restore quietly gave back an older
// capture. Now every read counts the captures it could not read; a record
// damaged whatever the key moves aside under a name of its own (so it is
// told of once), and one sealed under another key stays for that key.
TEST_F(CacheManagerTests, RecordsThatDoNotOpenAreCountedAndTheDamagedOnesSetAside)
{
    const CaptureMetadata oldest = record(0), older = record(10), foreign = record(20), hollow = record(30), cut = record(40);
    for (const CaptureMetadata& metadata : {oldest, older, hollow, cut})
        cache->save(metadata, captureImage(int(metadata.timestamp.time().second())), key);
    cache->save(foreign, captureImage(2), SymmetricKey::generate());
    cache->waitForPendingWrites();
    const auto recordOf = [this](const CaptureMetadata& metadata) { return folder() + '/' + idString(metadata.id) + ".json"; };
    const struct {
        const char* damage;
        QString path;
        QByteArray contents;
    } damaged[] = {
        {"sealed, but no record inside", recordOf(hollow), *AesGcm::seal("not a capture record", key)},
        {"cut short", recordOf(cut), QByteArray("\x01\x02\x03", 3)},
    };
    for (const auto& d : damaged) {
        QFile file(d.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << d.damage;
        file.write(d.contents);
    }

    auto nextLaunch = relaunch();
    CacheManager::Unreadable first;
    const auto restored = nextLaunch->restoreLastClosed(key, &first);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->metadata.id, older.id);
    EXPECT_EQ(first.count(), 3) << first.captures.join(", ").toStdString();
    ASSERT_EQ(first.setAsideAs.size(), 2);
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.damage);
        EXPECT_FALSE(QFileInfo::exists(d.path));
        const QStringList copies = QDir(folder()).entryList({QFileInfo(d.path).fileName() + ".damaged-*"}, QDir::Files);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_TRUE(first.setAsideAs.contains(folder() + '/' + copies.first()));
        QFile copy(folder() + '/' + copies.first());
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), d.contents);
    }
    EXPECT_TRUE(QFileInfo::exists(recordOf(foreign))) << "a record sealed under another key was moved";

    // The next reads meet only the record of the other key, and set nothing aside again.
    CacheManager::Unreadable again;
    EXPECT_EQ(nextLaunch->restoreLastClosed(key, &again)->metadata.id, older.id);
    EXPECT_EQ(again.captures, QStringList{recordOf(foreign)});
    EXPECT_TRUE(again.setAsideAs.isEmpty());
    CacheManager::Unreadable listing;
    EXPECT_EQ(nextLaunch->getAllCachedMetadata(key, &listing).size(), 2);
    EXPECT_EQ(listing.count(), 1);

    // A picture that does not read is counted too.
    QFile picture(folder() + '/' + idString(oldest.id) + ".png");
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly | QIODevice::Truncate));
    picture.write("not a picture");
    picture.close();
    CacheManager::Unreadable images;
    EXPECT_FALSE(relaunch()->getCachedImage(oldest.id, &images));
    EXPECT_EQ(images.count(), 1);
}

// A write that fails, or a crash half-way, must leave the capture cached
// earlier under the same identifier whole, and leave no readable debris.
TEST_F(CacheManagerTests, FailedOrInterruptedWriteKeepsTheEarlierCachedCapture)
{
    using Fault = ScriptedCacheDisk::Fault;
    const struct {
        const char* name;
        Fault fault;
        bool crashAfterImage;  // the process dies once the image is written, before the record
    } cases[] = {{"the image's write fails", Fault::imageWrite, false},
                 {"the record's write fails", Fault::recordWrite, false},
                 {"a crash after the image", Fault::none, true},
                 {"the record's move into place fails", Fault::recordMove, false}};
    const QString leftByACrash = root.path() + "/left-by-a-crash";
    for (const auto& write : cases) {
        SCOPED_TRACE(write.name);
        cache->clearAll();
        CaptureMetadata first = record(0, someStrokes());
        const QImage firstImage = captureImage(5);
        cache->save(first, firstImage, key);
        cache->waitForPendingWrites();

        CaptureMetadata second = first;  // the same capture, restored, edited and closed again
        second.annotations.removeLast();
        disk.setWriteFault(write.fault);
        if (write.crashAfterImage)
            disk.setRecordGate([&] { copyFiles(folder(), leftByACrash); });
        cache->save(second, captureImage(9), key);
        cache->waitForPendingWrites();
        disk.setWriteFault(Fault::none);
        disk.setRecordGate({});

        // A crash leaves its temporary file until the next start removes it.
        const QString left = write.crashAfterImage ? leftByACrash : folder();
        const auto files = [&left](QDir::Filters hidden) { return QDir(left).entryList(QDir::Files | hidden | QDir::NoDotAndDotDot, QDir::Name); };
        EXPECT_EQ(int(files(QDir::Hidden).size() - files({}).size()), write.crashAfterImage ? 1 : 0) << "temporary files";
        auto nextLaunch = std::make_unique<CacheManager>(left, disk);
        const auto restored = nextLaunch->restore(first.id, key);
        ASSERT_TRUE(restored);
        EXPECT_TRUE(sameRecord(restored->metadata, first));
        EXPECT_TRUE(samePixels(restored->image, firstImage));
        EXPECT_EQ(nextLaunch->getAllCachedMetadata(key).size(), 1);

        nextLaunch->waitForPendingWrites();
        EXPECT_EQ(files({}).size(), 2) << files({}).join(", ").toStdString();
        EXPECT_EQ(files(QDir::Hidden), files({})) << "temporary files";
    }
    cache->clearAll();
    EXPECT_TRUE(filesInFolder().isEmpty());
}

// A closed capture once reached the folder only after its image was
// compressed and synced, most of a second at 1920x1080 and seconds at
// 3840x2160, so a kill soon after a close lost it. Now it is in place, whole
// and readable, before the image is compressed; a kill during that leaves a
// capture that comes back pixel for pixel, and a finished write leaves the
// compressed image.
TEST_F(CacheManagerTests, ACaptureIsWholeOnDiskBeforeItsImageIsCompressed)
{
    // A screen-like picture: a flat page with a patch of detail and one
    // translucent pixel.
    QImage photo(640, 360, QImage::Format_ARGB32);
    photo.fill(qRgb(246, 246, 246));
    const QImage detail = TestEnvironment::patternImage(64, 40, 4).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < detail.height(); ++y)
        for (int x = 0; x < detail.width(); ++x)
            photo.setPixel(100 + x, 50 + y, detail.pixel(x, y));
    photo.setPixel(7, 7, qRgba(10, 20, 30, 40));
    const QString leftByAKill = root.path() + "/left-by-a-kill";
    for (const bool killedWhileCompressing : {true, false}) {
        SCOPED_TRACE(killedWhileCompressing ? "killed while compressing" : "compressed");
        cache->clearAll();
        const CaptureMetadata closed = record(0, someStrokes());
        if (killedWhileCompressing)
            disk.setCompactionGate([&] { copyFiles(folder(), leftByAKill); });
        cache->save(closed, photo, key);
        cache->waitForPendingWrites();
        disk.setCompactionGate({});

        const QString left = killedWhileCompressing ? leftByAKill : folder();
        const QString image = left + "/" + idString(closed.id) + ".png";
        const qint64 stored = qint64(photo.width()) * photo.height() * 4;
        if (killedWhileCompressing)
            EXPECT_GT(QFileInfo(image).size(), stored) << "not the uncompressed image";
        else
            EXPECT_LT(QFileInfo(image).size(), stored) << "not compressed";
        auto nextLaunch = std::make_unique<CacheManager>(left, disk);
        const auto restored = nextLaunch->restore(closed.id, key);
        ASSERT_TRUE(restored);
        EXPECT_TRUE(sameRecord(restored->metadata, closed));
        EXPECT_TRUE(samePixels(restored->image, photo));
        EXPECT_EQ(QDir(left).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                  QDir(left).entryList(QDir::Files, QDir::Name)) << "temporary files";
    }
}

TEST_F(CacheManagerTests, RestoreLastClosedFallsBackToTheNewestCaptureAfterAFailedWrite)
{
    const CaptureMetadata kept = record(30);
    cache->save(kept, captureImage(1), key);
    cache->waitForPendingWrites();

    disk.setWriteFault(ScriptedCacheDisk::Fault::imageWrite);
    const CaptureMetadata lost = record(60);
    cache->save(lost, captureImage(2), key);
    cache->waitForPendingWrites();

    EXPECT_FALSE(cache->restore(lost.id, key));
    const auto restored = cache->restoreLastClosed(key);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->metadata.id, kept.id);
}

TEST_F(CacheManagerTests, EarlierWriteOfARecapturedIdentifierLeavesItsNewerPendingEntry)
{
    const CaptureMetadata first = record(0, someStrokes());
    CaptureMetadata second = first;
    second.annotations.clear();

    auto holdFirst = std::make_unique<QueueHold>(disk);
    cache->save(first, captureImage(1), key);
    QueueHold holdSecond(disk);  // queued between the two writes
    cache->save(second, captureImage(2), key);
    holdFirst->release();

    const QString metadataPath = folder() + '/' + idString(first.id) + ".json";
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return QFileInfo::exists(metadataPath); }));
    // The first write has finished; the disk holds the older version, so the
    // newer one must still come from memory.
    const auto restored = cache->restore(first.id, key);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(sameRecord(restored->metadata, second));
    EXPECT_TRUE(samePixels(restored->image, captureImage(2)));

    holdSecond.release();
    cache->waitForPendingWrites();
    EXPECT_TRUE(sameRecord(relaunch()->restore(first.id, key)->metadata, second));
}

TEST_F(CacheManagerTests, FiftyOneWritesKeepTheFiftyWrittenLast)
{
    QList<QUuid> written;
    const QImage image = captureImage();
    for (int index = 0; index < CacheManager::maximumCachedCaptures + 1; ++index) {
        // Capture times run backwards: pruning goes by when a file was written.
        const CaptureMetadata metadata = record(1000 - index);
        written.append(metadata.id);
        cache->save(metadata, image, key);
        cache->waitForPendingWrites();
    }
    EXPECT_EQ(cache->getCacheEntryCount(), 50);
    EXPECT_EQ(QDir(folder()).entryList({"*.png"}, QDir::Files).size(), 50);
    const QString first = idString(written.first());
    EXPECT_FALSE(QFileInfo::exists(folder() + '/' + first + ".json"));
    EXPECT_FALSE(QFileInfo::exists(folder() + '/' + first + ".png"));
    for (qsizetype index = 1; index < written.size(); ++index)
        EXPECT_TRUE(QFileInfo::exists(folder() + '/' + idString(written[index]) + ".json")) << index;
}

TEST_F(CacheManagerTests, ClearingWaitsForQueuedWritesAndNeverFollowsLinksOut)
{
    QTemporaryDir outside;
    QFile precious(outside.path() + "/precious.txt");
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.write("keep me");
    precious.close();
    QDir().mkpath(outside.path() + "/folder");
    QFile::copy(precious.fileName(), outside.path() + "/folder/inner.txt");

    cache->save(record(0), captureImage(), key);
    cache->waitForPendingWrites();
    QDir().mkpath(folder() + "/stray/deeper");
    QFile::copy(precious.fileName(), folder() + "/stray/deeper/file.txt");
    ASSERT_TRUE(QFile::link(outside.path() + "/folder", folder() + "/linked-folder"));
    ASSERT_TRUE(QFile::link(precious.fileName(), folder() + "/linked-file.json"));
    ASSERT_TRUE(QFile::link(outside.path() + "/folder", folder() + "/stray/deeper/link"));

    for (int index = 0; index < 3; ++index)
        cache->save(record(index), captureImage(index), key);
    cache->clearAll();  // without waiting first: the queued writes come before it

    EXPECT_TRUE(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(cache->hasAnyCachedEntries());
    EXPECT_FALSE(cache->restoreLastClosed(key));
    EXPECT_TRUE(QFileInfo::exists(precious.fileName()));
    EXPECT_TRUE(QFileInfo::exists(outside.path() + "/folder/inner.txt"));
}

TEST_F(CacheManagerTests, CacheFolderRemovedWhileRunningIsMadeAgain)
{
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    const CaptureMetadata metadata = record(0);
    cache->save(metadata, captureImage(), key);
    cache->waitForPendingWrites();
    EXPECT_TRUE(relaunch()->restore(metadata.id, key));
}

// A capture whose write fails is handed back with the reason, so the program
// can keep it open and say why, instead of it vanishing.
TEST_F(CacheManagerTests, AFailedWriteHandsTheCaptureBackWithItsReason)
{
    using Fault = ScriptedCacheDisk::Fault;
    QList<CacheEntry> returned;
    QStringList reasons;
    cache->setWriteFailureHandler([&](const CacheEntry& entry, const QString& reason) {
        returned.append(entry);
        reasons.append(reason);
    });
    for (const Fault fault : {Fault::imageWrite, Fault::recordWrite, Fault::recordMove}) {
        SCOPED_TRACE(int(fault));
        returned.clear();
        reasons.clear();
        const CaptureMetadata metadata = record(0, someStrokes());
        disk.setWriteFault(fault);
        cache->save(metadata, captureImage(4), key);
        cache->waitForPendingWrites();
        ASSERT_EQ(returned.size(), 1);
        EXPECT_TRUE(sameRecord(returned.first().metadata, metadata));
        EXPECT_TRUE(samePixels(returned.first().image, captureImage(4)));
        EXPECT_FALSE(reasons.first().isEmpty());
    }
    disk.setWriteFault(Fault::none);
    returned.clear();
    cache->save(record(5), captureImage(), key);
    cache->waitForPendingWrites();
    EXPECT_TRUE(returned.isEmpty());
}

// After a restart, restore-last once beeped when the newest record's image
// was damaged, although older captures were intact; records that cannot be
// read were skipped in listings without a word.
TEST_F(CacheManagerTests, DamagedNewestCaptureGivesWayToTheNextAndUnreadableRecordsAreLogged)
{
    const CaptureMetadata older = record(0), newer = record(60), newest = record(120);
    for (const auto& [metadata, seed] : {std::pair{older, 1}, std::pair{newer, 2}, std::pair{newest, 3}})
        cache->save(metadata, captureImage(seed), key);
    cache->waitForPendingWrites();
    QFile image(folder() + '/' + idString(newest.id) + ".png");
    ASSERT_TRUE(image.open(QIODevice::WriteOnly | QIODevice::Truncate));
    image.write("not an image");
    image.close();
    QFile junk(folder() + '/' + "JUNK.json");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a sealed record");
    junk.close();

    auto nextLaunch = relaunch();
    const auto restored = nextLaunch->restoreLastClosed(key);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->metadata.id, newer.id);
    EXPECT_TRUE(samePixels(restored->image, captureImage(2)));

    EXPECT_EQ(nextLaunch->getAllCachedMetadata(key).size(), 3);
    EXPECT_TRUE(logText().contains("Skipped unreadable cache record JUNK.json: ")) << logText().toStdString();
}

// Records are read with a limit set before reading: a record grown past it
// is refused unread (a 200 MB one froze every restore), and logged.
TEST_F(CacheManagerTests, ARecordLargerThanTheLimitIsRefusedUnread)
{
    const CaptureMetadata kept = record(0), huge = record(60);
    cache->save(kept, captureImage(1), key);
    cache->save(huge, captureImage(2), key);
    cache->waitForPendingWrites();
    QFile file(folder() + '/' + idString(huge.id) + ".json");
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_TRUE(file.resize(CacheManager::maximumRecordBytes + 1));  // sparse: nothing is written
    file.close();

    auto nextLaunch = relaunch();
    const auto listed = nextLaunch->getAllCachedMetadata(key);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().id, kept.id);
    EXPECT_TRUE(logText().contains("Skipped unreadable cache record " + idString(huge.id) + ".json: The file is larger than"))
        << logText().toStdString();
    EXPECT_EQ(nextLaunch->restoreLastClosed(key)->metadata.id, kept.id);
}

// Clearing said "Cache cleared" even when nothing could be deleted; it now
// names what stayed.
TEST_F(CacheManagerTests, ClearingReportsWhatItCouldNotDelete)
{
    const CaptureMetadata stuck = record(0), gone = record(10);
    cache->save(stuck, captureImage(1), key);
    cache->save(gone, captureImage(2), key);
    cache->waitForPendingWrites();
    const QString stuckName = idString(stuck.id) + ".json";
    disk.setRemoveFault([&](const QString& path) { return path.endsWith(stuckName); });

    const QStringList kept = cache->clearAll();
    EXPECT_EQ(kept, QStringList{stuckName});
    EXPECT_TRUE(logText().contains("Cache not cleared: 1 file(s) could not be deleted")) << logText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder() + '/' + idString(gone.id) + ".json"));

    disk.setRemoveFault({});
    EXPECT_TRUE(cache->clearAll().isEmpty());
}

// Without the key (a keyring that has not answered yet) a closed capture is
// held in memory, restorable at once, and written once the key comes.
TEST_F(CacheManagerTests, AHeldCaptureIsServedFromMemoryAndWrittenOnceTheKeyComes)
{
    const CaptureMetadata metadata = record(0, someStrokes());
    cache->hold(metadata, captureImage(6));
    EXPECT_EQ(cache->heldCount(), 1);
    cache->waitForPendingWrites();
    EXPECT_TRUE(QDir(folder()).entryList({"*.json"}, QDir::Files).isEmpty());
    const auto fromMemory = cache->restoreLastClosedFromMemory();
    ASSERT_TRUE(fromMemory);
    EXPECT_TRUE(sameRecord(fromMemory->metadata, metadata));

    cache->writeHeld(key);
    EXPECT_EQ(cache->heldCount(), 0);
    cache->waitForPendingWrites();
    const auto restored = relaunch()->restore(metadata.id, key);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(samePixels(restored->image, captureImage(6)));
}

// The captures written last stay in memory: restoring one of them never
// decodes its file (damaged here to show it), up to the bound; older ones
// are read from disk, and clearing forgets them all.
TEST_F(CacheManagerTests, TheCapturesWrittenLastComeBackWithoutDecodingTheirFiles)
{
    QList<CaptureMetadata> records;
    for (int index = 0; index <= CacheManager::recentInMemoryCount; ++index) {
        records.append(record(index * 60));
        cache->save(records.last(), captureImage(index + 1), key);
    }
    cache->waitForPendingWrites();
    for (const CaptureMetadata& metadata : records) {
        QFile image(folder() + '/' + idString(metadata.id) + ".png");
        ASSERT_TRUE(image.open(QIODevice::WriteOnly | QIODevice::Truncate));
        image.write("not an image");
    }

    EXPECT_FALSE(cache->restore(records.first().id, key)) << "the oldest was kept in memory past the bound";
    for (int index = 1; index < records.size(); ++index) {
        const auto restored = cache->restore(records[index].id, key);
        ASSERT_TRUE(restored) << index;
        EXPECT_TRUE(sameRecord(restored->metadata, records[index]));
        EXPECT_EQ(restored->image, captureImage(index + 1));
    }
    EXPECT_TRUE(cache->clearAll().isEmpty());
    EXPECT_FALSE(cache->restoreLastClosed(key));
}

// The last closed capture comes back from memory alone, so the GUI thread
// can take it at once: while its write is queued, and once written (its
// record damaged here to show it is not opened), once only. What memory
// does not hold whole is left to the read from the disk: a capture gone
// from the folder, or anything after a relaunch.
TEST_F(CacheManagerTests, TheLastClosedCaptureComesBackFromMemoryWithoutOpeningItsFiles)
{
    const CaptureMetadata queued = record(0, someStrokes());
    {
        QueueHold hold(disk);
        cache->save(queued, captureImage(1), key);
        const auto restored = cache->restoreLastClosedInMemory();
        ASSERT_TRUE(restored) << "a capture whose write is queued";
        EXPECT_TRUE(sameRecord(restored->metadata, queued));
        EXPECT_EQ(restored->image, captureImage(1));
        EXPECT_FALSE(cache->restoreLastClosedInMemory()) << "the same capture came back twice";
    }

    const CaptureMetadata written = record(60, someStrokes());
    cache->save(written, captureImage(2), key);
    cache->waitForPendingWrites();
    QFile sealed(folder() + '/' + idString(written.id) + ".json");
    ASSERT_TRUE(sealed.open(QIODevice::ReadWrite));
    const QByteArray intact = sealed.readAll();
    sealed.resize(0);
    sealed.write("not a record");
    sealed.close();
    const auto restored = cache->restoreLastClosedInMemory();
    ASSERT_TRUE(restored) << "a capture written lately";
    EXPECT_TRUE(sameRecord(restored->metadata, written));
    EXPECT_TRUE(samePixels(restored->image, captureImage(2)));
    EXPECT_FALSE(cache->restoreLastClosedInMemory());
    ASSERT_TRUE(sealed.open(QIODevice::WriteOnly | QIODevice::Truncate));
    sealed.write(intact);
    sealed.close();

    const CaptureMetadata removed = record(120);
    cache->save(removed, captureImage(3), key);
    cache->waitForPendingWrites();
    ASSERT_TRUE(QFile::remove(folder() + '/' + idString(removed.id) + ".png"));
    EXPECT_FALSE(cache->restoreLastClosedInMemory()) << "a capture whose image left the folder";

    const CaptureMetadata last = record(180);
    cache->save(last, captureImage(4), key);
    cache->waitForPendingWrites();
    auto nextLaunch = relaunch();
    EXPECT_FALSE(nextLaunch->restoreLastClosedInMemory()) << "nothing is in memory after a relaunch";
    const auto fromDisk = nextLaunch->restoreLastClosed(key);
    ASSERT_TRUE(fromDisk);
    EXPECT_EQ(fromDisk->metadata.id, last.id);
}

// A capture closed straight after it was taken still shows the screen grab's
// memory, which the next grab wants back. Once written, the cache keeps a copy
// of its own: the memory is let go before any restore, and the capture still
// comes back from memory, pixel for pixel.
TEST_F(CacheManagerTests, AWrittenCaptureLetsGoOfTheMemoryItCameIn)
{
    const QImage pattern = TestEnvironment::patternImage(64, 40, 7).convertToFormat(QImage::Format_RGB32);
    std::vector<uchar> grabMemory(pattern.constBits(), pattern.constBits() + pattern.sizeInBytes());
    bool letGo = false;
    const CaptureMetadata metadata = record(0);
    {
        const QImage shown(grabMemory.data(), pattern.width(), pattern.height(), pattern.bytesPerLine(),
                           QImage::Format_RGB32, [](void* flag) { *static_cast<bool*>(flag) = true; }, &letGo);
        cache->save(metadata, shown, key);
    }
    cache->waitForPendingWrites();
    EXPECT_TRUE(letGo) << "the cache still holds the memory the capture came in";

    QFile file(folder() + '/' + idString(metadata.id) + ".png");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not an image");
    file.close();
    const auto restored = cache->restore(metadata.id, key);
    ASSERT_TRUE(restored) << "the capture did not come back from memory";
    EXPECT_TRUE(samePixels(restored->image, pattern));
}

// A closed capture is whole on disk, uncompressed, as soon as its write has
// run, and compressing it runs apart: the next close is placed while the
// first is still being compressed, and compressing never puts back an image
// that was written anew in the meantime.
TEST_F(CacheManagerTests, CompressingRunsApartAndNeverUndoesANewerWrite)
{
    using namespace std::chrono_literals;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> compressions{0};
    disk.setCompactionGate([&compressions, released] {
        ++compressions;
        released.wait();
    });
    const QImage opaque = TestEnvironment::patternImage(320, 200, 5);
    const QImage other = TestEnvironment::patternImage(320, 200, 6);
    const QImage cropped = TestEnvironment::patternImage(120, 80, 7);
    const CaptureMetadata first = record(0), second = record(60);
    cache->save(first, opaque, key);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return compressions == 1; })) << "the first image is never compressed";
    cache->save(second, other, key);
    EXPECT_TRUE(cache->waitForPendingWrites(5s)) << "a close waited for an earlier capture's compressing";
    // The first capture, cropped and closed again; its image is never
    // compressed, so its stored image is the last word on disk.
    disk.setCompressionFault([&cropped](const QImage& image) { return image.size() == cropped.size(); });
    cache->save(first, cropped, key);
    EXPECT_TRUE(cache->waitForPendingWrites(5s));

    const auto restoredPixels = [this](const QUuid& id) {
        const auto restored = relaunch()->restore(id, key);
        return restored ? restored->image : QImage();
    };
    EXPECT_TRUE(samePixels(restoredPixels(first.id), cropped));
    EXPECT_TRUE(samePixels(restoredPixels(second.id), other));
    const QString secondImage = folder() + '/' + idString(second.id) + ".png";
    const qint64 stored = QFileInfo(secondImage).size();
    EXPECT_GT(stored, qint64(other.width()) * other.height() * 3) << "the first write is not the stored image";

    release.set_value();
    cache->waitForPendingWrites();
    EXPECT_TRUE(samePixels(restoredPixels(first.id), cropped)) << "compressing put back an image written over";
    EXPECT_TRUE(samePixels(restoredPixels(second.id), other));
    EXPECT_LT(QFileInfo(secondImage).size(), stored) << "not compressed";
    EXPECT_EQ(filesInFolder(), QDir(folder()).entryList(QDir::Files)) << "temporary files";
}

// After a start the newest capture's image is decoded ahead, from its image
// file alone: its record is not opened (it is unreadable here, and nothing
// says so), and nothing is restored by it. A restore that opens the record
// then takes the decoded image (its file is damaged afterwards to show it),
// already in the form an open capture keeps.
TEST_F(CacheManagerTests, TheNewestImageIsReadAheadWithoutItsRecordAndServesTheRestore)
{
    const QImage older = TestEnvironment::patternImage(160, 100, 8);
    const QImage newest = TestEnvironment::patternImage(200, 120, 9);
    const CaptureMetadata olderRecord = record(0), newestRecord = record(60);
    cache->save(olderRecord, older, key);
    cache->waitForPendingWrites();
    cache->save(newestRecord, newest, key);
    cache->waitForPendingWrites();
    const QString newestName = folder() + '/' + idString(newestRecord.id);
    QFile record(newestName + ".json");
    ASSERT_TRUE(QFile::setPermissions(record.fileName(), QFileDevice::Permissions()));

    auto nextLaunch = relaunch();
    const int warningsBefore = logText().count(QStringLiteral("Skipped unreadable cache record"));
    nextLaunch->readAheadNewest();
    nextLaunch->waitForReadAhead();
    EXPECT_TRUE(logText().contains("Read ahead cached capture " + idString(newestRecord.id)));
    EXPECT_EQ(logText().count(QStringLiteral("Skipped unreadable cache record")), warningsBefore);
    EXPECT_FALSE(nextLaunch->restoreLastClosedFromMemory()) << "reading ahead restored a capture";

    ASSERT_TRUE(QFile::setPermissions(record.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QFile image(newestName + ".png");
    ASSERT_TRUE(image.open(QIODevice::WriteOnly | QIODevice::Truncate));
    image.write("not an image");
    image.close();
    const auto restored = nextLaunch->restoreLastClosed(key);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(sameRecord(restored->metadata, newestRecord));
    EXPECT_TRUE(samePixels(restored->image, newest));
    EXPECT_EQ(restored->image.format(), QImage::Format_RGB888) << "left to be converted on the GUI thread";
    // Handed over once: the damaged file is what a second restore finds.
    EXPECT_FALSE(nextLaunch->restore(newestRecord.id, key));
    const auto olderRestored = nextLaunch->restore(olderRecord.id, key);
    ASSERT_TRUE(olderRestored);
    EXPECT_TRUE(samePixels(olderRestored->image, older));
}

// The image read ahead belongs to one capture: asking for another capture
// gives that capture's own pixels, whichever way it is asked for, and the
// image read ahead still serves its own capture afterwards (its file is
// damaged here to show it).
TEST_F(CacheManagerTests, TheReadAheadImageServesOnlyTheCaptureItWasReadFor)
{
    const QImage older = TestEnvironment::patternImage(160, 100, 10);
    const QImage newest = TestEnvironment::patternImage(200, 120, 11);
    const CaptureMetadata olderRecord = record(0), newestRecord = record(60);
    cache->save(olderRecord, older, key);
    cache->waitForPendingWrites();
    cache->save(newestRecord, newest, key);
    cache->waitForPendingWrites();

    const struct {
        const char* how;
        std::function<QImage(CacheManager&, const QUuid&)> read;
    } reads[] = {
        {"restore", [this](CacheManager& cache, const QUuid& id) {
             const auto restored = cache.restore(id, key);
             return restored ? restored->image : QImage();
         }},
        {"getCachedImage", [](CacheManager& cache, const QUuid& id) { return cache.getCachedImage(id).value_or(QImage()); }},
    };
    for (const auto& read : reads) {
        SCOPED_TRACE(read.how);
        ASSERT_TRUE(QFile::copy(folder() + '/' + idString(newestRecord.id) + ".png", root.filePath("newest.png")));
        auto nextLaunch = relaunch();
        nextLaunch->readAheadNewest();
        nextLaunch->waitForReadAhead();
        ASSERT_TRUE(logText().contains("Read ahead cached capture " + idString(newestRecord.id)));

        EXPECT_TRUE(samePixels(read.read(*nextLaunch, olderRecord.id), older)) << "served the image read ahead for another capture";
        QFile image(folder() + '/' + idString(newestRecord.id) + ".png");
        ASSERT_TRUE(image.open(QIODevice::WriteOnly | QIODevice::Truncate));
        image.write("not an image");
        image.close();
        EXPECT_TRUE(samePixels(read.read(*nextLaunch, newestRecord.id), newest)) << "the image read ahead was spent on another capture";

        ASSERT_TRUE(QFile::remove(image.fileName()));
        ASSERT_TRUE(QFile::rename(root.filePath("newest.png"), image.fileName()));
    }
}

// A capture read ahead and then cached again (restored, cropped, closed) has
// new pixels: the image read ahead is the old one and is never served again,
// also once the new write has left the captures kept in memory.
TEST_F(CacheManagerTests, AnImageReadAheadIsDroppedWhenItsCaptureIsCachedAgain)
{
    const QImage before = TestEnvironment::patternImage(200, 120, 12);
    const QImage after = TestEnvironment::patternImage(120, 80, 13);
    const CaptureMetadata recaptured = record(0);
    cache->save(recaptured, before, key);
    cache->waitForPendingWrites();

    auto nextLaunch = relaunch();
    nextLaunch->readAheadNewest();
    nextLaunch->waitForReadAhead();
    ASSERT_TRUE(logText().contains("Read ahead cached capture " + idString(recaptured.id)));
    CaptureMetadata cropped = recaptured;
    cropped.timestamp = cropped.timestamp.addSecs(1);
    nextLaunch->save(cropped, after, key);
    nextLaunch->waitForPendingWrites();
    // Later closes push it out of the captures kept in memory.
    for (int index = 1; index <= CacheManager::recentInMemoryCount; ++index)
        nextLaunch->save(record(index * 60), captureImage(index), key);
    nextLaunch->waitForPendingWrites();

    const auto restored = nextLaunch->restore(recaptured.id, key);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(sameRecord(restored->metadata, cropped));
    EXPECT_TRUE(samePixels(restored->image, after)) << "the stale image read ahead was served";
    const auto image = nextLaunch->getCachedImage(recaptured.id);
    ASSERT_TRUE(image);
    EXPECT_TRUE(samePixels(*image, after)) << "the stale image read ahead was served";
}

// The same while the image is still being read ahead: a capture cached again
// meanwhile keeps its new pixels, and the old ones decoded are let go.
TEST_F(CacheManagerTests, AnImageReadAheadWhileItsCaptureIsCachedAgainIsLetGo)
{
    const QImage before = TestEnvironment::patternImage(200, 120, 14);
    const QImage after = TestEnvironment::patternImage(120, 80, 15);
    const CaptureMetadata recaptured = record(0);
    cache->save(recaptured, before, key);
    cache->waitForPendingWrites();

    auto nextLaunch = relaunch();
    std::promise<void> decoded, release;
    std::shared_future<void> released = release.get_future().share();
    disk.setReadGate([&decoded, released] {
        decoded.set_value();
        released.wait();
    });
    nextLaunch->readAheadNewest();
    decoded.get_future().wait();
    nextLaunch->save(recaptured, after, key);
    for (int index = 1; index <= CacheManager::recentInMemoryCount; ++index)
        nextLaunch->save(record(index * 60), captureImage(index), key);
    nextLaunch->waitForPendingWrites();
    release.set_value();
    nextLaunch->waitForReadAhead();
    disk.setReadGate({});

    const auto restored = nextLaunch->restore(recaptured.id, key);
    ASSERT_TRUE(restored);
    EXPECT_TRUE(samePixels(restored->image, after)) << "the pixels read ahead before the capture was cached again were kept";
}
