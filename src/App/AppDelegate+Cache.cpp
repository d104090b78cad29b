#include "App/AppDelegate.h"

#include "Cache/CacheManager.h"
#include "App/UserNotices.h"
#include "Core/BidiText.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/Alert.h"
#include "Platform/CacheKeySource.h"
#include "Platform/SoundPlayer.h"
#include "UI/StickyNoteManager.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QSet>
#include <QTimer>
#include <QtConcurrent>

namespace {

// Reading the cache means reading and decrypting files that may be large or
// on a slow disk: it runs on the thread pool, and `then` gets the result on
// the GUI thread, unless `context` is gone by then.
template <typename Read, typename Then>
void readCacheThen(QObject* context, Read read, Then then)
{
    using Value = std::invoke_result_t<Read>;
    auto* watcher = new QFutureWatcher<Value>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, then = std::move(then)] {
        then(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(std::move(read)));
}

// While the keyring does not hand over the key, it is asked again this often.
constexpr int keyRetryMs = 10000;

}  // namespace

// --- The cache key

// The key source may wait for the keyring: it is asked off the GUI thread,
// and captures closed meanwhile are held in memory, then written once it comes.
void AppDelegate::requestCacheKey()
{
    if (cacheKey_ || cacheKeyRequested_)
        return;
    cacheKeyRequested_ = true;
    readCacheThen(this, [] { return CacheKeySource::shared().cacheKey(); }, [this](std::optional<SymmetricKey> key) {
        cacheKeyRequested_ = false;
        if (key) {
            cacheKey_ = key;
            CacheManager::shared().writeHeld(*key);
        } else {
            QTimer::singleShot(keyRetryMs, this, &AppDelegate::requestCacheKey);
        }
        // Restores asked for meanwhile run now: with the key, or, when the
        // keyring said no, from what memory holds.
        for (const auto& restore : std::exchange(waitingForCacheKey_, {}))
            restore();
    });
}

// A restore asked for while the key is on its way (just after the start)
// waits for it: without it nothing on disk opens, and the restore would
// only beep.
bool AppDelegate::waitForCacheKeyThen(std::function<void()> restore)
{
    if (cacheKey_ || !cacheKeyRequested_)
        return false;
    waitingForCacheKey_.append(std::move(restore));
    return true;
}

void AppDelegate::installCacheWriteFailureHandler()
{
    // Called on the cache's disk queue; the capture goes back to the GUI thread.
    CacheManager::shared().setWriteFailureHandler([this](const CacheEntry& entry, const QString& reason) {
        {
            const std::scoped_lock noting(notKeptLock_);
            notKept_.insert(entry.metadata.id, reason);
        }
        QMetaObject::invokeMethod(this, [this, entry, reason] { keepUnwrittenCapture(entry, reason); }, Qt::QueuedConnection);
    });
}

// A closed capture whose write failed (a read-only folder, a full disk) would
// be gone: it opens again where it was, without taking the keyboard (the
// close may come by a hotkey while the user types in a note), and a notice
// says why. Captures closed by one command fail as one: told once, until the
// user closes a capture again.
void AppDelegate::keepUnwrittenCapture(const CacheEntry& entry, const QString& reason)
{
    // Opened in the teardown, it would go with the windows unwritten: the
    // ending names it as lost instead. Opened before, it counts as not kept
    // until the user closes it again.
    if (terminating_)
        return;
    Logger::shared().error(QStringLiteral("A closed capture could not be cached and is open again: ") + reason);
    if (!activeOverlays_.value(entry.metadata.id)) {
        openOverlay(entry.image, entry.metadata, false, false);
        updateStatusMenu();
    }
    LanguageManager& texts = LanguageManager::shared();
    notices().tellOnce(UserNotices::Topic::captureNotKept, texts.string("alert_cache_write_failed_title"),
                       texts.string("alert_cache_write_failed_msg").arg(reason));
}

void AppDelegate::forgetNotKept(const QUuid& id)
{
    const std::scoped_lock forgetting(notKeptLock_);
    notKept_.remove(id);
}

QHash<QUuid, QString> AppDelegate::capturesNotKept()
{
    const std::scoped_lock reading(notKeptLock_);
    return notKept_;
}

// --- Caching and restoring

void AppDelegate::cacheAndCloseOverlay(OverlayWindow* overlay)
{
    Logger::shared().info(QStringLiteral("cacheAndCloseOverlay called"));
    notices().settle(UserNotices::Topic::captureNotKept);  // a failure of this close is news
    overlay->updateMetadataAnnotations();
    forgetNotKept(overlay->metadata().id);  // written anew: its earlier failure is over
    if (cacheKey_) {
        CacheManager::shared().save(overlay->metadata(), overlay->capturedImage(), *cacheKey_);
    } else {
        CacheManager::shared().hold(overlay->metadata(), overlay->capturedImage());
        requestCacheKey();
    }
    const QUuid id = overlay->metadata().id;
    const auto it = activeOverlays_.find(id);
    if (it != activeOverlays_.end() && it->data() == overlay)
        activeOverlays_.erase(it);
    overlay->close();
    Logger::shared().info(QStringLiteral("Overlay closed, remaining overlays: %1").arg(activeOverlays_.size()));
    updateStatusMenu();
}

void AppDelegate::restoreLastClosed()
{
    if (waitForCacheKeyThen([this] { restoreLastClosed(); }))
        return;
    const std::optional<SymmetricKey> key = cacheKey_;
    // The capture closed last is most often still in memory, record and
    // image: it opens at once, where a turn through the thread pool could
    // wait behind whatever the pool is busy with (the text models' load).
    CacheManager& cache = CacheManager::shared();
    if (std::optional<CacheEntry> inMemory = key ? cache.restoreLastClosedInMemory() : cache.restoreLastClosedFromMemory();
        inMemory || !key) {
        showRestoredCapture(inMemory);
        return;
    }
    struct Restored {
        std::optional<CacheEntry> entry;
        CacheManager::Unreadable unreadable;
    };
    readCacheThen(this, [key] {
        Restored restored;
        restored.entry = key ? CacheManager::shared().restoreLastClosed(*key, &restored.unreadable)
                             : CacheManager::shared().restoreLastClosedFromMemory();
        return restored;
    }, [this](const Restored& restored) {
        showRestoredCapture(restored.entry);
        tellUnreadableCaptures(restored.unreadable.count(), restored.unreadable.setAsideAs);
    });
}

void AppDelegate::showRestoredCapture(const std::optional<CacheEntry>& entry)
{
    if (!entry) {
        QApplication::beep();
        return;
    }
    // A capture that is still open comes to the front instead of opening twice.
    if (OverlayWindow* open = activeOverlays_.value(entry->metadata.id)) {
        open->show();
        open->raise();
        open->activateWindow();
        noteWindowOrder(open);
        return;
    }
    openOverlay(entry->image, entry->metadata, true, false);
    OverlayWindow* overlay = activeOverlays_.value(entry->metadata.id);
    if (overlay)
        overlay->activateWindow();
    updateStatusMenu();
    Logger::shared().info(QStringLiteral("Restored screenshot: %1, size: %2x%3, delegate set: %4")
                              .arg(entry->metadata.id.toString(QUuid::WithoutBraces).toUpper())
                              .arg(entry->image.width())
                              .arg(entry->image.height())
                              .arg(overlay && overlay->overlayDelegate() ? QStringLiteral("true") : QStringLiteral("false")));
}

void AppDelegate::closeAllScreenshots()
{
    for (OverlayWindow* overlay : registeredOverlays())
        cacheAndCloseOverlay(overlay);
    Logger::shared().info(QStringLiteral("Closed all screenshots"));
}

void AppDelegate::restoreAllCached()
{
    if (waitForCacheKeyThen([this] { restoreAllCached(); }))
        return;
    const std::optional<SymmetricKey> key = cacheKey_;
    QSet<QUuid> open;
    for (auto it = activeOverlays_.cbegin(); it != activeOverlays_.cend(); ++it)
        if (it.value())
            open.insert(it.key());
    readCacheThen(this, [key, open] {
        CacheManager& cache = CacheManager::shared();
        struct Found {
            bool anyRecord = false;
            QList<CacheEntry> entries;  // newest first
            CacheManager::Unreadable unreadable;
        } found;
        if (!key) {
            found.entries = cache.pendingEntries();
            std::sort(found.entries.begin(), found.entries.end(),
                      [](const CacheEntry& a, const CacheEntry& b) { return a.metadata.timestamp > b.metadata.timestamp; });
            found.anyRecord = !found.entries.isEmpty();
            return found;
        }
        const QList<CaptureMetadata> records = cache.getAllCachedMetadata(*key, &found.unreadable);
        found.anyRecord = !records.isEmpty();
        QSet<QUuid> seen = open;
        for (const CaptureMetadata& record : records) {
            if (seen.contains(record.id))
                continue;
            seen.insert(record.id);
            if (auto image = cache.getCachedImage(record.id, &found.unreadable))
                found.entries.append(CacheEntry{record, *image});
        }
        return found;
    }, [this](const auto& found) {
        tellUnreadableCaptures(found.unreadable.count(), found.unreadable.setAsideAs);
        if (!found.anyRecord) {
            QApplication::beep();
            return;
        }
        int count = 0;
        for (const CacheEntry& entry : found.entries) {
            if (activeOverlays_.value(entry.metadata.id))
                continue;  // opened while the cache was read
            openOverlay(entry.image, entry.metadata, true, false);
            ++count;
        }
        if (count == 0) {
            QApplication::beep();
            return;
        }
        updateStatusMenu();
        Logger::shared().info(QStringLiteral("Restored %1 cached screenshots").arg(count));
    });
}

void AppDelegate::confirmClearCache()
{
    LanguageManager& texts = LanguageManager::shared();
    Alert::Request request;
    request.style = Alert::Style::Warning;
    request.messageText = texts.string("alert_clear_cache_title");
    request.informativeText = texts.string("alert_clear_cache_msg");
    request.buttons = {texts.string("menu.clear.cached"), texts.string("btn_cancel")};
    if (Alert::shared().run(request) != 0)
        return;
    const QStringList kept = CacheManager::shared().clearAll();
    // The note history goes with the cache.
    StickyNoteManager::shared().clearHistory();
    updateStatusMenu();
    if (kept.isEmpty()) {
        SoundPlayer::shared().play(QStringLiteral("Funk"));
        return;
    }
    // Nothing says "cleared" when files stayed: the user learns which.
    QStringList shown = kept.mid(0, 5);
    if (kept.size() > shown.size())
        shown.append(QStringLiteral("…"));
    Alert::Request failed;
    failed.style = Alert::Style::Warning;
    failed.messageText = texts.string("alert_clear_cache_failed_title");
    failed.informativeText = texts.counted("alert_clear_cache_failed_msg", kept.size())
                                 .arg(BidiText::leftToRight(CacheManager::shared().cacheURL()),
                                      BidiText::leftToRight(shown.join(QStringLiteral(", "))));
    failed.buttons = {texts.string("ok")};
    Alert::shared().run(failed);
}
