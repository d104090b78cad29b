#include "App/AppDelegate.h"

#include "Cache/CacheManager.h"
#include "Core/AppSettings.h"
#include "Core/AuditLogger.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Export/ExportManager.h"
#include "Hotkeys/HotkeyManager.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/Alert.h"
#include "UI/StickyNoteManager.h"
#include "Platform/InstanceLauncher.h"

#include <QApplication>

#include <utility>

void AppDelegate::confirmQuit()
{
    const QList<OverlayWindow*> overlays = registeredOverlays();
    if (overlays.isEmpty()) {
        terminate();
        return;
    }
    LanguageManager& texts = LanguageManager::shared();
    Alert::Request request;
    request.style = Alert::Style::Warning;
    request.messageText = overlays.size() == 1 ? texts.string("alert_unsaved_title_screenshot_single")
                                               : texts.string("alert_unsaved_title_screenshot_plural").arg(overlays.size());
    request.informativeText = texts.string("alert_quit_save_msg");
    request.buttons = {texts.string("menu.save.all"), texts.string("btn_discard"), texts.string("btn_cancel")};
    const int answer = Alert::shared().run(request);
    if (answer == 0)
        saveAllAndQuit();
    else if (answer == 1)
        closeAllAndQuit();
}

void AppDelegate::saveAllAndQuit()
{
    QList<QPointer<OverlayWindow>> overlays;
    for (OverlayWindow* overlay : registeredOverlays())
        overlays << overlay;
    saveNextOverlayAndQuit(overlays, 0);
}

// Each capture gets its own save panel in turn. A cancelled panel moves on;
// a write that failed stops the chain and the program keeps running, so a
// capture is never lost to a full disk on the way out.
void AppDelegate::saveNextOverlayAndQuit(QList<QPointer<OverlayWindow>> overlays, int index)
{
    if (index >= overlays.size()) {
        terminate();
        return;
    }
    QPointer<OverlayWindow> overlay = overlays.at(index);
    if (!overlay) {
        saveNextOverlayAndQuit(overlays, index + 1);
        return;
    }
    QPointer<AppDelegate> self(this);
    ExportManager::shared().saveOverlay(overlay, [self, overlays, index, overlay](ExportManager::SaveOutcome outcome) {
        if (!self)
            return;
        if (outcome == ExportManager::SaveOutcome::failed) {
            Logger::shared().warning(QStringLiteral("Quit stopped: a capture could not be saved"));
            return;
        }
        if (outcome == ExportManager::SaveOutcome::saved && overlay)
            self->cacheAndCloseOverlay(overlay);
        self->saveNextOverlayAndQuit(overlays, index + 1);
    });
}

void AppDelegate::closeAllAndQuit()
{
    for (OverlayWindow* overlay : registeredOverlays())
        overlay->hide();
    activeOverlays_.clear();
    terminate();
}

void AppDelegate::terminate()
{
    // A restart asked for now belongs to this quit only: a cancelled quit
    // drops it, so a later ordinary quit never starts the program again.
    const bool restart = std::exchange(restartRequested_, false);
    if (!applicationShouldTerminate())
        return;
    if (restart && !startReplacementInstance())
        return;
    applicationWillTerminate();
    QApplication::quit();
}

// Started only once the quit is certain, and only once. The new instance
// waits until this process has gone before it starts, so two never share the
// cache folder. When it cannot be started the program keeps running.
bool AppDelegate::startReplacementInstance()
{
    if (replacementStarted_)
        return true;
    const std::optional<qint64> started = InstanceLauncher::shared().launchAfterExit(QCoreApplication::applicationPid());
    if (started) {
        replacementStarted_ = true;
        Logger::shared().info(QStringLiteral("Restarting: started a new instance (pid %1)").arg(*started));
        return true;
    }
    Logger::shared().error(QStringLiteral("Failed to relaunch app at ") + QCoreApplication::applicationFilePath());
    Alert::shared().run({Alert::Style::Warning, QStringLiteral("Restart Failed"),
                         QStringLiteral("Pelloquin could not relaunch automatically. Please reopen it manually."),
                         {QStringLiteral("OK")}});
    return false;
}

bool AppDelegate::applicationShouldTerminate()
{
    int annotated = 0;
    for (OverlayWindow* overlay : registeredOverlays())
        if (overlay->hasAnnotations())
            ++annotated;
    if (annotated == 0)
        return true;
    LanguageManager& texts = LanguageManager::shared();
    Alert::Request request;
    request.messageText = texts.string(AppSettings::shared().autoSaveEnabled() ? "alert_unsaved_title_annotations" : "alert_unsaved_title_screenshots");
    request.informativeText = texts.string("alert_unsaved_message_format").arg(annotated).arg(annotated > 1 ? QStringLiteral("s") : QString());
    request.buttons = {texts.string("btn_review"), texts.string("btn_discard"), texts.string("btn_cancel")};
    const int answer = Alert::shared().run(request);
    if (answer == 0) {
        for (OverlayWindow* overlay : registeredOverlays()) {
            overlay->show();
            overlay->raise();
        }
    }
    return answer == 1;
}

void AppDelegate::applicationWillTerminate()
{
    if (terminating_)
        return;
    terminating_ = true;
    Logger::shared().info(QStringLiteral("App Terminating"));
    if (hotkeyManager_)
        hotkeyManager_->unregisterAll();
    // Open notes come back at the next start.
    StickyNoteManager::shared().prepareForQuit();
    // Closed captures are written on the cache's own queue: finish before exit.
    CacheManager::shared().waitForPendingWrites();
    // So are the log and the audit log; their last lines belong on disk too.
    Logger::shared().waitForPendingWrites();
    AuditLogger::shared().waitForPendingWrites();
}
