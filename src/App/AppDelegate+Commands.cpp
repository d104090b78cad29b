/*
 * Carries out commands on the pinned captures: save, copy, close, switch a state or pick a tool.
 * Some act on the one capture that currentActiveOverlay() returns and do nothing without one;
 * others walk registeredOverlays(), often with the current capture deciding the outcome. Saving
 * everything runs as a chain, in which the callback of one save starts the next. Tool commands
 * share one path that selects the tool, shows its cursor over the captures and logs the command.
 */
#include "App/AppDelegate.h"

#include "Annotation/ToolManager.h"
#include "Core/Logger.h"
#include "Export/ExportManager.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayWindow.h"

#include <QApplication>
#include <QCursor>

void AppDelegate::saveCurrentOverlay()
{
    if (OverlayWindow* overlay = currentActiveOverlay())
        ExportManager::shared().saveOverlay(overlay, [](ExportManager::SaveOutcome) {});
}

void AppDelegate::copyCurrentOverlay()
{
    OverlayWindow* overlay = currentActiveOverlay();
    if (!overlay)
        return;
    // The callback may run after the capture has been closed, so it holds a QPointer, which turns
    // null when the window is destroyed. Feedback shows only if the window still exists and the
    // copy succeeded.
    QPointer<OverlayWindow> target(overlay);
    ExportManager::shared().copyOverlayToClipboard(overlay, [target](bool copied) {
        if (target && copied)
            target->showCopiedFeedback();
    });
}

void AppDelegate::closeCurrentOverlay()
{
    if (OverlayWindow* overlay = currentActiveOverlay())
        cacheAndCloseOverlay(overlay);
}

void AppDelegate::saveAllScreenshots()
{
    // The captures are listed once, at the start: one pinned while the saves run is not added.
    // QPointers let a capture closed in the meantime be noticed when its turn comes.
    QList<QPointer<OverlayWindow>> overlays;
    for (OverlayWindow* overlay : registeredOverlays())
        overlays << overlay;
    if (!overlays.isEmpty())
        saveNextOverlay(overlays, 0);
}

// Handles the capture at index and passes index + 1 on from the save's callback, so no save starts
// before the previous one has reported. With three captures the calls run with 0, 1, 2 and end at
// 3. The list travels by value, so each pending callback owns its copy.
void AppDelegate::saveNextOverlay(QList<QPointer<OverlayWindow>> overlays, int index)
{
    if (index >= overlays.size())
        return;
    QPointer<OverlayWindow> overlay = overlays.at(index);
    // This capture was destroyed before its turn; the chain must still move on, or the remaining
    // ones would never be saved.
    if (!overlay) {
        saveNextOverlay(overlays, index + 1);
        return;
    }
    overlay->show();
    overlay->raise();
    QPointer<AppDelegate> self(this);
    ExportManager::shared().saveOverlay(overlay, [self, overlays, index, overlay](ExportManager::SaveOutcome outcome) {
        if (!self)
            return;
        // Only a saved capture is closed. After any other outcome it stays open, and the chain
        // still continues with the next one.
        if (outcome == ExportManager::SaveOutcome::saved && overlay)
            self->cacheAndCloseOverlay(overlay);
        self->saveNextOverlay(overlays, index + 1);
    });
}

// Lock, lock to display, ruler, grayscale and ghost mode follow the current
// capture: every registered capture ends in the opposite of its state.
void AppDelegate::applyToAllOverlays(const std::function<bool(OverlayWindow*)>& stateOf,
                                     const std::function<void(OverlayWindow*)>& toggle, bool requireCurrent)
{
    OverlayWindow* current = currentActiveOverlay();
    if (requireCurrent && !current)
        return;
    if (!requireCurrent && activeOverlays_.isEmpty())
        return;
    // Worked out once, before the loop, because the loop toggles the current capture too. If the
    // current one is locked, another is locked and a third is not, target is false: the first two
    // are toggled and the third is left alone. Without a current capture target is true, so the
    // state is switched on everywhere.
    const bool target = !(current && stateOf(current));
    for (OverlayWindow* overlay : registeredOverlays())
        if (stateOf(overlay) != target)
            toggle(overlay);
}

void AppDelegate::toggleLockCurrentOverlay()
{
    // applyToAllOverlays would also stop here, but this check keeps the log line from being
    // written when nothing was toggled.
    if (!currentActiveOverlay())
        return;
    applyToAllOverlays([](OverlayWindow* o) { return o->isLocked(); }, [](OverlayWindow* o) { o->toggleLock(); }, true);
    Logger::shared().info(QStringLiteral("Toggled lock on all overlays via hotkey"));
}

void AppDelegate::toggleLockDisplay()
{
    if (!currentActiveOverlay())
        return;
    applyToAllOverlays([](OverlayWindow* o) { return o->lockToDisplay(); }, [](OverlayWindow* o) { o->toggleLockToDisplay(); }, true);
    Logger::shared().info(QStringLiteral("Toggled lock display on all overlays via hotkey"));
}

void AppDelegate::toggleRuler()
{
    // Passing false lets the command work without a current capture, as long as one is registered.
    applyToAllOverlays([](OverlayWindow* o) { return o->isRulerActive(); }, [](OverlayWindow* o) { o->toggleRuler(); }, false);
}

void AppDelegate::toggleGrayscale()
{
    applyToAllOverlays([](OverlayWindow* o) { return o->isGrayscale(); }, [](OverlayWindow* o) { o->toggleGrayscale(); }, false);
}

void AppDelegate::toggleGhostMode()
{
    applyToAllOverlays([](OverlayWindow* o) { return o->isGhostMode(); }, [](OverlayWindow* o) { o->setGhostMode(!o->isGhostMode()); }, false);
}

void AppDelegate::toggleLoupe()
{
    if (activeOverlays_.isEmpty())
        return;
    OverlayWindow* current = currentActiveOverlay();
    // Read before the loop, which switches the loupe off everywhere, the current capture included.
    // Afterwards at most the current capture has it: a second press turns it off, and a press
    // while another capture has it moves it here.
    const bool currentHadIt = current && current->isLoupeActive();
    for (OverlayWindow* overlay : registeredOverlays())
        if (overlay->isLoupeActive())
            overlay->toggleLoupe();
    if (current && !currentHadIt)
        current->toggleLoupe();
}

void AppDelegate::toggleColorPicker()
{
    if (activeOverlays_.isEmpty())
        return;
    OverlayWindow* current = currentActiveOverlay();
    // Same order as in toggleLoupe: the old state must be read before the loop clears it.
    const bool currentHadIt = current && current->isColorPickerMode;
    for (OverlayWindow* overlay : registeredOverlays())
        if (overlay->isColorPickerMode)
            overlay->toggleColorPicker();
    if (current && !currentHadIt)
        current->toggleColorPicker();
}

void AppDelegate::selectTextCurrentOverlay()
{
    OverlayWindow* current = currentActiveOverlay();
    if (!current)
        return;
    // The administrator's refusal comes first: a refused command leaves the
    // other captures' crop and text selection as they were, and logs nothing.
    if (!OverlayWindow::textRecognitionAllowed())
        return;
    OverlayWindow::endCropAndTextSelectionOfOthers(current);
    current->showTextSelection();
    Logger::shared().info(QStringLiteral("OCR text selection triggered via hotkey"));
}

void AppDelegate::selectCropTool()
{
    OverlayWindow* current = currentActiveOverlay();
    if (!current)
        return;
    OverlayWindow::endCropAndTextSelectionOfOthers(current);
    current->startCropMode();
    showCommandCursor(Qt::CrossCursor);
    Logger::shared().info(QStringLiteral("Crop selected for highest priority overlay"));
}

// An empty tool stands for Move, as selectMoveTool passes it.
void AppDelegate::selectToolForAll(std::optional<ToolType> tool, Qt::CursorShape cursor, const QString& logLine)
{
    OverlayWindow::selectToolOnAll(tool);
    // With no tool to select, the shared ToolManager's current tool is cleared explicitly as well.
    if (!tool)
        ToolManager::shared().setCurrentTool(std::nullopt);
    showCommandCursor(cursor);
    Logger::shared().info(logLine);
}

// A command's cursor shows over the captures until the pointer leaves one;
// coming back, it shows that tool's own cursor. Other programs' windows keep
// theirs: an X client sets the cursor of its own windows only.
void AppDelegate::showCommandCursor(Qt::CursorShape cursor)
{
    for (OverlayWindow* overlay : registeredOverlays())
        if (OverlayContentView* view = overlay->overlayView())
            view->showCommandCursor(QCursor(cursor));
}

void AppDelegate::selectPenTool() { selectToolForAll(ToolType::pen, Qt::CrossCursor, QStringLiteral("Pen selected for all overlays")); }
void AppDelegate::selectHighlighterTool() { selectToolForAll(ToolType::highlighter, Qt::CrossCursor, QStringLiteral("Highlighter selected for all overlays")); }
void AppDelegate::selectEraserTool() { selectToolForAll(ToolType::eraser, Qt::CrossCursor, QStringLiteral("Eraser selected for all overlays")); }
void AppDelegate::selectTextTool() { selectToolForAll(ToolType::text, Qt::IBeamCursor, QStringLiteral("Text tool selected for all overlays")); }
void AppDelegate::selectMoveTool() { selectToolForAll(std::nullopt, Qt::ArrowCursor, QStringLiteral("Move selected for all overlays")); }

void AppDelegate::selectBlurTool()
{
    // Set before the tool is selected, and on every use of this command, so an intensity chosen
    // earlier does not carry over.
    ToolManager::shared().setBlurIntensity(30);
    selectToolForAll(ToolType::blur, Qt::CrossCursor, QStringLiteral("Blur tool selected (100% Intensity)"));
}

void AppDelegate::turnOnGhostMode()
{
    OverlayWindow::setGlobalGhostMode(true);
    scheduleStatusMenuUpdate();
    Logger::shared().info(QStringLiteral("Ghost mode enabled globally"));
}

void AppDelegate::turnOffGhostMode()
{
    OverlayWindow::setGlobalGhostMode(false);
    scheduleStatusMenuUpdate();
    Logger::shared().info(QStringLiteral("Ghost mode disabled globally"));
}
