/*
 * Brings stranded windows back when the screens change or the system wakes, and ends passing modes
 * before it sleeps. setupLifecycleObservers() connects the signals once; waking leads, after a
 * short delay, into the same placement check that a screen change runs. That check takes its
 * geometry from OverlayWindow, for captures and other windows alike.
 */
#include "App/AppDelegate.h"

#include "Capture/RegionSelector.h"
#include "Core/Logger.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/Desktop.h"
#include "Platform/SleepWatcher.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>

void AppDelegate::setupLifecycleObservers()
{
    // A second pass would connect the signals again, so each event would be handled twice, and
    // would create another watcher.
    if (lifecycleObserversInstalled_)
        return;
    lifecycleObserversInstalled_ = true;
    connect(&Desktop::shared(), &Desktop::screensChanged, this, &AppDelegate::handleScreenConfigurationChange);
    // Closed captures leave the registry through registerOverlay()'s watch.
    sleepWatcher_ = new SleepWatcher(this);
    connect(sleepWatcher_, &SleepWatcher::willSleep, this, &AppDelegate::handleSystemWillSleep);
    connect(sleepWatcher_, &SleepWatcher::didWake, this, &AppDelegate::handleSystemDidWake);
}

void AppDelegate::handleScreenConfigurationChange()
{
    Logger::shared().info(QStringLiteral("Screen parameters changed - Checking for stranded windows"));
    Desktop& desktop = Desktop::shared();
    const QList<DesktopScreen> screens = desktop.screens();
    // With no screen reported there is nothing to place a window against, so all stay where they
    // are.
    if (screens.isEmpty())
        return;
    QList<GlobalRect> screenRects;
    for (const DesktopScreen& screen : screens)
        screenRects << screen.frame;
    const auto primary = desktop.primaryScreen();
    // Without a primary screen the first one serves, with its full frame instead of the free area.
    const GlobalRect preferred = primary ? primary->visibleFrame : screens.first().frame;

    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->isWindow())
            continue;
        const GlobalRect frame = desktop.frame(window);
        // An empty result means the window can stay where it is.
        const auto origin = rescuedOriginIfNeeded(frame, screenRects, preferred);
        if (!origin)
            continue;
        const char* type = qobject_cast<OverlayWindow*>(window) ? "OverlayWindow" : window->metaObject()->className();
        Logger::shared().info(QStringLiteral("Rescuing stranded window of type: ") + QString::fromLatin1(type));
        // A capture is moved through its own setter; other windows get a whole frame, with the new
        // origin and their old size.
        if (auto* overlay = qobject_cast<OverlayWindow*>(window))
            overlay->setFrameOrigin(*origin);
        else
            desktop.setFrame(window, GlobalRect(*origin, frame.size()));
    }
}

std::optional<GlobalPoint> AppDelegate::rescuedOriginIfNeeded(const GlobalRect& windowFrame, const QList<GlobalRect>& screenRects,
                                                              const std::optional<GlobalRect>& preferredScreen)
{
    return OverlayWindow::rescuedOrigin(windowFrame, screenRects, preferredScreen);
}

GlobalPoint AppDelegate::centeredAndClampedOrigin(const GlobalRect& windowFrame, const GlobalRect& target)
{
    return OverlayWindow::centeredAndClampedOrigin(windowFrame, target);
}

void AppDelegate::handleSystemWillSleep()
{
    Logger::shared().info(QStringLiteral("System will sleep - closing active region selector and transient overlay modes"));
    if (regionSelector_) {
        // Closed first, then released: the member is empty at once, and the object is deleted when
        // control returns to the event loop.
        regionSelector_->close();
        regionSelector_.release()->deleteLater();
    }
    for (OverlayWindow* overlay : registeredOverlays()) {
        overlay->endCropMode();
        overlay->hideTextSelection();
        // Both this and the loupe call below are toggles, so the state is checked first; otherwise
        // sleep would switch the mode on where it was off.
        if (overlay->isColorPickerMode)
            overlay->toggleColorPicker();
        if (overlay->isLoupeActive())
            overlay->toggleLoupe();
    }
}

void AppDelegate::handleSystemDidWake()
{
    Logger::shared().info(QStringLiteral("System did wake - revalidating window placement"));
    // The check runs a quarter of a second later, even if no screen change is signalled. The timer
    // is tied to the delegate and does not fire once that is gone.
    QTimer::singleShot(250, this, &AppDelegate::handleScreenConfigurationChange);
}
