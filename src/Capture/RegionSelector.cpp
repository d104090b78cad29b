#include "Capture/RegionSelector.h"

#include "Capture/BorderWindow.h"
#include "Capture/FrozenImageWindow.h"
#include "Capture/SelectionPanel.h"
#include "Capture/SelectionView.h"
#include "Capture/SizeTooltipWindow.h"
#include "Capture/TimerWindow.h"
#include "Core/AppSettings.h"
#include "Core/DebugLogger.h"
#include "Platform/Alert.h"
#include "Platform/DamageWatcher.h"
#include "Platform/Desktop.h"
#include "Platform/HotkeyGrabber.h"
#include "Platform/ScreenGrabber.h"
#include "Platform/ScreenSettle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <QTimer>

#include <algorithm>
#include <cmath>

RegionSelector::RegionSelector(double delay, OnComplete onComplete, QObject* parent)
    : RegionSelector(delay, std::move(onComplete), Services{}, parent)
{
}

RegionSelector::RegionSelector(double delay, OnComplete onComplete, Services services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , onComplete_(std::move(onComplete))
    // Whoever asks, a countdown runs 0 to 60 seconds: a larger value would
    // overflow the whole seconds it shows.
    , captureDelay_(std::isfinite(delay) ? std::clamp(delay, 0.0, AppSettings::maximumCaptureDelaySeconds) : 0.0)
{
    DebugLogger::shared().log(QStringLiteral("RegionSelector initialized"));
}

RegionSelector::~RegionSelector()
{
    if (!isClosed_) {
        removeEventMonitors();
        letGoOfEscape();
    }
    if (countdownTimer_)
        countdownTimer_->stop();
    // Windows are top-level and have no parent; hand them to the event loop
    // so none is destroyed while an event for it is still being delivered.
    for (const auto& panel : std::as_const(overlayWindows_))
        letGoOfPanel(panel);
    for (const auto& window : std::as_const(backgroundWindows_)) {
        if (window)
            window->deleteLater();
    }
    for (QWidget* window : {static_cast<QWidget*>(sizeTooltipWindow_.data()),
                            static_cast<QWidget*>(timerWindow_.data()), static_cast<QWidget*>(borderWindow_.data())}) {
        if (window)
            window->deleteLater();
    }
    DebugLogger::shared().log(QStringLiteral("RegionSelector deinit"));
}

Desktop& RegionSelector::desktop() const
{
    return services_.desktop ? *services_.desktop : Desktop::shared();
}

ScreenGrabber& RegionSelector::grabber() const
{
    return services_.grabber ? *services_.grabber : ScreenGrabber::shared();
}

Alert& RegionSelector::alert() const
{
    return services_.alert ? *services_.alert : Alert::shared();
}

HotkeyGrabber& RegionSelector::keys() const
{
    return services_.keys ? *services_.keys : HotkeyGrabber::shared();
}

// ---- Start-up --------------------------------------------------------------

void RegionSelector::beginSelection()
{
    // Every road below grabs the screen before the panels go up (the frozen
    // image, or the backdrop an opaque panel shows): no menu may be in it.
    if (startedFromMenu_ || QApplication::activePopupWidget()) {
        QElapsedTimer settling;
        settling.start();
        ScreenSettle::afterMenus();
        DebugLogger::shared().log(QStringLiteral("Screen settled after the menu in %1 ms").arg(settling.elapsed()));
    }
    focusBefore_ = KeyboardFocus::current();
    const bool freeze = services_.freezeScreenOnInstant.value_or(AppSettings::shared().freezeScreenOnInstant());
    if (captureDelay_ == 0 && freeze) {
        captureFrozenScreens([this] {
            emit frozenScreensCaptured();
            finalizeSelectionUI(true);
        });
        return;
    }
    finalizeSelectionUI(false);
}

void RegionSelector::finalizeSelectionUI(bool frozen)
{
    // A selector closed while its displays were being frozen must not put
    // panels up or take the application's mouse events again.
    if (isClosed_)
        return;
    createOverlayWindows(frozen);
    createSizeTooltip();
    setupEventMonitors();
    if (!hasPushedCrosshairCursor_) {
        QGuiApplication::setOverrideCursor(Qt::CrossCursor);
        hasPushedCrosshairCursor_ = true;
    } else {
        QGuiApplication::changeOverrideCursor(Qt::CrossCursor);
    }
}

void RegionSelector::restoreCursorState()
{
    if (hasPushedCrosshairCursor_) {
        QGuiApplication::restoreOverrideCursor();
        hasPushedCrosshairCursor_ = false;
    }
}

// ---- Monitors ----------------------------------------------------------------

void RegionSelector::setupEventMonitors()
{
    DebugLogger::shared().log(QStringLiteral("Setting up global event monitors for fullscreen support"));
    // Only a change of the screens themselves ends the selection: a panel or
    // dock that appears changes an available area, not what can be selected.
    connect(&desktop(), &Desktop::displaysChanged, this, &RegionSelector::handleScreenConfigChanged,
            Qt::UniqueConnection);
    // Every left-button event and key of the application passes through here
    // first; the panels cover every display, so that is every event of the drag.
    qApp->installEventFilter(this);
    monitorsInstalled_ = true;
}

void RegionSelector::removeEventMonitors()
{
    disconnect(&desktop(), &Desktop::displaysChanged, this, &RegionSelector::handleScreenConfigChanged);
    if (monitorsInstalled_) {
        qApp->removeEventFilter(this);
        monitorsInstalled_ = false;
    }
    for (const auto& panel : std::as_const(overlayWindows_)) {
        if (panel && panel->windowHandle())
            panel->windowHandle()->setKeyboardGrabEnabled(false);
    }
}

void RegionSelector::handleScreenConfigChanged()
{
    DebugLogger::shared().log(QStringLiteral("Screen parameters changed - closing selection safely"));
    close();
}

bool RegionSelector::eventFilter(QObject* watched, QEvent* event)
{
    if (isClosed_)
        return false;
    if (event->type() == QEvent::Expose) {
        showBackdropAtFirstExpose(watched);
        return false;
    }
    // Qt delivers each input event to the window first and then to the
    // widget; act on the first delivery only and swallow the second.
    const bool firstDelivery = watched->isWindowType();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (firstDelivery)
            handleMouseDown(desktop().fromQt(mouse->globalPosition()));
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!(mouse->buttons() & Qt::LeftButton))
            return false;
        if (firstDelivery)
            handleMouseDragged(desktop().fromQt(mouse->globalPosition()), mouse->modifiers());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (firstDelivery)
            handleMouseUp();
        return true;
    }
    case QEvent::KeyPress:
        return firstDelivery ? handleKey(static_cast<QKeyEvent*>(event)) : false;
    default:
        return false;
    }
}

bool RegionSelector::handleKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return nudgeSelection(event->key(), event->modifiers());
}

// ---- Teardown ------------------------------------------------------------------

void RegionSelector::close()
{
    if (isClosed_)
        return;
    isClosed_ = true;
    DebugLogger::shared().log(QStringLiteral("RegionSelector.close() called"));

    if (countdownTimer_)
        countdownTimer_->stop();
    countdownTimer_ = nullptr;
    // A capture already scheduled must not run for a closed selector.
    if (pendingCapture_)
        pendingCapture_->stop();
    pendingCapture_ = nullptr;
    compositorWatch_.reset();

    removeEventMonitors();
    letGoOfEscape();
    for (const auto& panel : std::as_const(overlayWindows_))
        letGoOfPanel(panel);
    overlayWindows_.clear();
    for (const auto& window : std::as_const(backgroundWindows_)) {
        if (window) {
            window->hide();
            window->deleteLater();
        }
    }
    backgroundWindows_.clear();
    frozenScreenshots_.clear();
    backdrops_.clear();
    dismiss(timerWindow_);
    dismiss(borderWindow_);
    dismiss(sizeTooltipWindow_);
    activeSelectionView_ = nullptr;
    restoreCursorState();
}

// ---- Selection views report a press they tracked themselves ---------------------

void RegionSelector::selectionDidStart(GlobalPoint point, SelectionView* view)
{
    selectionStartPoint_ = point;
    activeDisplayID_ = displayUnder(point);
    activeSelectionView_ = view;
    watchCompositorAhead(*activeDisplayID_);
}

void RegionSelector::selectionDidChange(GlobalPoint point, SelectionView*)
{
    if (!selectionStartPoint_)
        return;
    updateSelectionUI(selectionRect(*selectionStartPoint_, point, QGuiApplication::queryKeyboardModifiers()), point);
}

void RegionSelector::selectionDidEnd(GlobalPoint, SelectionView*)
{
    finishSelection();
}

void RegionSelector::selectionDidCancel()
{
    close();
}

// ---- Read-outs -------------------------------------------------------------------

QList<SelectionPanel*> RegionSelector::overlayWindows() const
{
    QList<SelectionPanel*> panels;
    for (const auto& panel : overlayWindows_) {
        if (panel)
            panels.append(panel);
    }
    return panels;
}

QList<QWidget*> RegionSelector::backgroundWindows() const
{
    QList<QWidget*> windows;
    for (const auto& window : backgroundWindows_) {
        if (window)
            windows.append(window);
    }
    return windows;
}

TimerWindow* RegionSelector::timerWindow() const
{
    return timerWindow_;
}

BorderWindow* RegionSelector::borderWindow() const
{
    return borderWindow_;
}

QWidget* RegionSelector::sizeTooltipWindow() const
{
    return sizeTooltipWindow_;
}

QString RegionSelector::sizeTooltipText() const
{
    return sizeLabel_ ? sizeLabel_->text() : QString();
}
