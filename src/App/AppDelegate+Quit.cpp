#include "App/AppDelegate.h"

#include "Cache/CacheManager.h"
#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Export/ExportManager.h"
#include "Hotkeys/HotkeyManager.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/Alert.h"
#include "Platform/CacheKeySource.h"
#include "Platform/InstanceLauncher.h"
#include "UI/StickyNoteManager.h"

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
                                               : texts.counted("alert_unsaved_title_screenshot_plural", overlays.size());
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

// Each capture gets its own save panel in turn, and a saved one goes to the
// cache and closes at once: it is on disk, and a quit cancelled later finds
// it restorable. A cancelled panel moves on; a write that failed stops the
// chain and the program keeps running, so a capture is never lost to a full
// disk on the way out.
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
        if (self)
            self->saveNextOverlayAndQuit(overlays, index + 1);
    });
}

// The captures are discarded only once nothing is left to ask: a quit
// cancelled at a later question (notes not on disk, say) once found them
// already hidden and unregistered, gone for good.
void AppDelegate::closeAllAndQuit()
{
    QList<QPointer<OverlayWindow>> discarded;
    for (OverlayWindow* overlay : registeredOverlays())
        discarded << overlay;
    terminate(discarded, [this, discarded] {
        for (const QPointer<OverlayWindow>& overlay : discarded)
            if (overlay)
                overlay->hide();
        activeOverlays_.clear();
    });
}

void AppDelegate::terminate(const QList<QPointer<OverlayWindow>>& settled, const std::function<void()>& settle)
{
    // A restart asked for now belongs to this quit only: a cancelled quit
    // drops it, so a later ordinary quit never starts the program again.
    const bool restart = std::exchange(restartRequested_, false);
    if (!applicationShouldTerminate(settled))
        return;
    if (restart && !startReplacementInstance())
        return;
    if (settle)
        settle();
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
    const LanguageManager& texts = LanguageManager::shared();
    Alert::shared().run({Alert::Style::Warning, texts.string(QStringLiteral("alert_restart_failed_title")),
                         texts.string(QStringLiteral("alert_restart_failed_msg")), {texts.string(QStringLiteral("ok"))}});
    return false;
}

bool AppDelegate::applicationShouldTerminate(const QList<QPointer<OverlayWindow>>& settled)
{
    // Text typed after a note could no longer be written is in the note
    // only: one more try, then the user decides (after freeing space, say).
    StickyNoteManager& notes = StickyNoteManager::shared();
    while (notes.unsavedReason() && !notes.saveNow()) {
        LanguageManager& texts = LanguageManager::shared();
        Alert::Request request;
        request.style = Alert::Style::Warning;
        request.messageText = texts.string("alert_quit_notes_unsaved_title");
        request.informativeText = texts.string("alert_quit_notes_unsaved_msg").arg(notes.unsavedReason().value_or(QString()));
        request.buttons = {texts.string("btn_try_again"), texts.string("btn_quit_anyway"), texts.string("btn_cancel")};
        const int answer = Alert::shared().run(request);
        if (answer == 1)
            break;
        if (answer != 0)
            return false;
    }
    // Captures closed while the keyring withheld the cache key exist only in
    // memory: quitting loses them, so the user decides.
    if (const int held = CacheManager::shared().heldCount()) {
        LanguageManager& texts = LanguageManager::shared();
        Alert::Request request;
        request.style = Alert::Style::Warning;
        request.messageText = texts.string("alert_quit_unwritten_title");
        request.informativeText = texts.counted("alert_quit_unwritten_msg", held);
        request.buttons = {texts.string("menu.quit"), texts.string("btn_cancel")};
        if (Alert::shared().run(request) != 0)
            return false;
    }
    int annotated = 0;
    for (OverlayWindow* overlay : registeredOverlays())
        if (overlay->hasAnnotations() && !settled.contains(QPointer<OverlayWindow>(overlay)))
            ++annotated;
    if (annotated == 0)
        return true;
    LanguageManager& texts = LanguageManager::shared();
    Alert::Request request;
    request.messageText = texts.string(AppSettings::shared().autoSaveEnabled() ? "alert_unsaved_title_annotations" : "alert_unsaved_title_screenshots");
    request.informativeText = texts.counted("alert_unsaved_message_format", annotated);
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

// The teardown every ending runs, the Quit command's and a signal's alike; it
// asks nothing, so it also serves when nobody is there to answer.
void AppDelegate::applicationWillTerminate()
{
    if (terminating_)
        return;
    terminating_ = true;
    Q_EMIT terminationStarted();
    Logger::shared().info(QStringLiteral("App Terminating"));
    if (hotkeyManager_)
        hotkeyManager_->unregisterAll();
    // Open notes come back at the next start.
    StickyNoteManager::shared().prepareForQuit();
    // Captures closed before the key came: one last ask, on the cache's own
    // thread (the key source may read the disk), so they are written with
    // the rest; the key source's own deadline bounds it.
    if (CacheManager::shared().heldCount() > 0) {
        if (cacheKey_)
            CacheManager::shared().writeHeld(*cacheKey_);
        else
            CacheManager::shared().writeHeld([] { return CacheKeySource::shared().cacheKey(); });
    }
}

void AppDelegate::terminateWithoutQuestions(int signalNumber)
{
    Logger::shared().info(QStringLiteral("Termination signal %1 received").arg(signalNumber));
    applicationWillTerminate();
    QApplication::quit();
}
