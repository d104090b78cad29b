#include "App/AppDelegate.h"

#include "Capture/CaptureMetadata.h"
#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"
#include "Export/ExportManager.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/Alert.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

QList<OverlayWindow*> AppDelegate::registeredOverlays() const
{
    QList<OverlayWindow*> overlays;
    for (const auto& overlay : activeOverlays_)
        if (overlay)
            overlays << overlay.data();
    return overlays;
}

void AppDelegate::registerOverlay(OverlayWindow* overlay)
{
    overlay->setOverlayDelegate(this);
    overlay->setAttribute(Qt::WA_DeleteOnClose);  // a closed capture is gone; the cache keeps it
    activeOverlays_.insert(overlay->metadata().id, overlay);
    noteWindowOrder(overlay);
    // Any route that closes the window takes it out of the registry: the entry
    // goes only when the very window registered under that identifier closes.
    // A serial, not the pointer, tells which window that was: while a widget
    // is destroyed, reading a QPointer to it as the derived class is undefined.
    const QUuid id = overlay->metadata().id;
    const quint64 serial = ++lastRegistrationSerial_;
    registrationSerials_.insert(id, serial);
    connect(overlay, &QObject::destroyed, this, [this, id, serial] {
        if (registrationSerials_.value(id) == serial) {
            registrationSerials_.remove(id);
            // Closed by the user without caching, it is let go; the
            // teardown's closing loses a capture whose write failed. A window
            // cached on its close left the registry then, and forgot its
            // earlier failure itself: when it goes, only after its new write
            // failed (a busy machine), that failure stays.
            if (activeOverlays_.remove(id) > 0 && !terminating_)
                forgetNotKept(id);
        }
        windowOrder_.removeIf([](const QPointer<OverlayWindow>& window) { return window.isNull(); });
    });
}

// Qt keeps no front-to-back list of our windows; this one follows the order in
// which the user last raised, pressed or created captures.
void AppDelegate::noteWindowOrder(OverlayWindow* overlay)
{
    windowOrder_.removeIf([overlay](const QPointer<OverlayWindow>& window) { return window.isNull() || window == overlay; });
    windowOrder_.prepend(overlay);
}

OverlayWindow* AppDelegate::currentActiveOverlay() const
{
    if (lastInteractedOverlayID) {
        const auto it = activeOverlays_.constFind(*lastInteractedOverlayID);
        if (it != activeOverlays_.constEnd() && *it)
            return it->data();
    }
    for (const auto& window : windowOrder_)
        if (window && window->isVisible())
            return window.data();
    OverlayWindow* newest = nullptr;
    for (OverlayWindow* overlay : registeredOverlays())
        if (!newest || overlay->metadata().timestamp > newest->metadata().timestamp)
            newest = overlay;
    return newest;
}

void AppDelegate::overlayWindowWasHidden(OverlayWindow* /*overlay*/)
{
    updateMenuStateForHiddenWindows();
}

void AppDelegate::overlayWindowWasTouched(OverlayWindow* overlay)
{
    lastInteractedOverlayID = overlay->metadata().id;
    noteWindowOrder(overlay);
}

void AppDelegate::overlayWindowDidRequestClose(OverlayWindow* overlay)
{
    if (!overlay->hasAnnotations()) {
        cacheAndCloseOverlay(overlay);
        return;
    }
    LanguageManager& texts = LanguageManager::shared();
    const bool autoSave = AppSettings::shared().autoSaveEnabled();
    Alert::Request request;
    request.messageText = texts.string(autoSave ? "alert_unsaved_annotations_title" : "alert_unsaved_screenshot_title");
    request.informativeText = texts.string(autoSave ? "alert_unsaved_annotations_msg" : "alert_unsaved_screenshot_msg");
    request.buttons = {texts.string("btn_save"), texts.string("btn_close_without_saving"), texts.string("btn_cancel")};
    const int answer = Alert::shared().run(request);
    QPointer<OverlayWindow> target(overlay);
    if (answer == 0) {
        QPointer<AppDelegate> self(this);
        ExportManager::shared().saveOverlay(overlay, [self, target](ExportManager::SaveOutcome outcome) {
            if (self && target && outcome == ExportManager::SaveOutcome::saved)
                self->cacheAndCloseOverlay(target);
        });
    } else if (answer == 1) {
        cacheAndCloseOverlay(overlay);
    }
}

void AppDelegate::overlayWindowDidRequestNewCapture(OverlayWindow*)
{
    startNewCapture(0);
}

void AppDelegate::overlayWindowDidStartDrag(OverlayWindow* overlay)
{
    // The user's hand takes over from a stacking still under way.
    finishArrangeAnimation();
    if (!areScreenshotsStacked)
        return;
    for (OverlayWindow* other : registeredOverlays())
        if (other != overlay)
            other->prepareForGroupDrag();
}

void AppDelegate::overlayWindowDidMove(OverlayWindow* overlay, GlobalPoint delta)
{
    if (!areScreenshotsStacked)
        return;
    for (OverlayWindow* other : registeredOverlays())
        if (other != overlay && other->initialWindowOrigin)
            other->setFrameOrigin(GlobalPoint{other->initialWindowOrigin->x + delta.x, other->initialWindowOrigin->y + delta.y});
}

void AppDelegate::updateMenuStateForHiddenWindows()
{
    updateStatusMenu();
}
