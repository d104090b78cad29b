#include "App/AppDelegate.h"

#include "Cache/CacheManager.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/Alert.h"
#include "Platform/CacheKeySource.h"
#include "Platform/SoundPlayer.h"
#include "UI/StickyNoteManager.h"

#include <QApplication>

void AppDelegate::cacheAndCloseOverlay(OverlayWindow* overlay)
{
    Logger::shared().info(QStringLiteral("cacheAndCloseOverlay called"));
    overlay->updateMetadataAnnotations();
    CacheManager::shared().save(overlay->metadata(), overlay->capturedImage(), CacheKeySource::shared().cacheKey());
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
    const auto entry = CacheManager::shared().restoreLastClosed(CacheKeySource::shared().cacheKey());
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
    openOverlay(entry->image, entry->metadata);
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
    const QList<CaptureMetadata> records = CacheManager::shared().getAllCachedMetadata(CacheKeySource::shared().cacheKey());
    if (records.isEmpty()) {
        QApplication::beep();
        return;
    }
    int count = 0;
    for (const CaptureMetadata& record : records) {
        if (activeOverlays_.value(record.id))
            continue;
        const auto image = CacheManager::shared().getCachedImage(record.id);
        if (!image)
            continue;
        openOverlay(*image, record);
        ++count;
    }
    if (count == 0) {
        QApplication::beep();
        return;
    }
    updateStatusMenu();
    Logger::shared().info(QStringLiteral("Restored %1 cached screenshots").arg(count));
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
    CacheManager::shared().clearAll();
    StickyNoteManager::shared().clearHistory();
    SoundPlayer::shared().play(QStringLiteral("Funk"));
    updateStatusMenu();
}
