// The countdown of a delayed capture: the bubble with the seconds left and
// the frame around the selection, then the capture.
#include "Capture/RegionSelector.h"

#include "Capture/BorderWindow.h"
#include "Capture/SelectionPanel.h"
#include "Capture/SizeTooltipWindow.h"
#include "Capture/TimerWindow.h"
#include "Core/DebugLogger.h"
#include "Platform/Desktop.h"
#include "Platform/GlobalButtonMonitor.h"
#include "Platform/PlatformServices.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <memory>

namespace {
constexpr int kCapturePauseMs = 150;  // after the bubble and frame are gone
}

void RegionSelector::startCountdown(const GlobalRect& rect, DisplayID displayID)
{
    if (isClosed_)
        return;
    isCountingDown_ = true;
    for (const auto& panel : std::as_const(overlayWindows_)) {
        if (panel)
            panel->hide();
    }
    if (sizeTooltipWindow_)
        sizeTooltipWindow_->hide();
    restoreCursorState();

    std::optional<DesktopScreen> screen = desktop().screenFor(displayID);
    if (!screen)
        screen = desktop().primaryScreen();
    const int seconds = int(std::trunc(captureDelay_));

    if (timerWindow_)
        timerWindow_->deleteLater();
    timerWindow_ = new TimerWindow(seconds, desktop(), isCompositing());
    if (screen)
        timerWindow_->centerIn(rect.width > 0 && rect.height > 0 ? rect : screen->frame);
    timerWindow_->show();
    timerWindow_->raise();
    holdKeyboardDuringCountdown();

    if (borderWindow_)
        borderWindow_->deleteLater();
    borderWindow_ = new BorderWindow(rect, desktop());
    borderWindow_->show();
    borderWindow_->raise();

    auto remaining = std::make_shared<int>(seconds);
    auto* timer = new QTimer(this);
    timer->setInterval(services_.countdownTick);
    connect(timer, &QTimer::timeout, this, [this, timer, remaining, rect, displayID] {
        if (isClosed_) {
            timer->stop();
            return;
        }
        --*remaining;
        if (*remaining >= 1) {
            if (timerWindow_)
                timerWindow_->updateSeconds(*remaining);
            return;
        }
        timer->stop();
        letGoOfKeyboard();
        dismiss(timerWindow_);
        dismiss(borderWindow_);

        // The pause lets the frame disappear from the screen before the grab.
        // close() stops it: a closed selector never captures.
        auto* pause = new QTimer(this);
        pause->setSingleShot(true);
        pause->setInterval(kCapturePauseMs);
        connect(pause, &QTimer::timeout, this, [this, pause, rect, displayID] {
            pause->deleteLater();
            if (pendingCapture_ == pause)
                pendingCapture_ = nullptr;
            performCapture(rect, displayID, true);
        });
        pendingCapture_ = pause;
        pause->start();
    });
    countdownTimer_ = timer;
    timer->start();
}

void RegionSelector::holdKeyboardDuringCountdown()
{
    // Hiding the panels let go of their keyboard grab; the bubble takes it
    // over, so Escape still reaches the selector's key handling.
    if (PlatformServices::shared().isX11())
        grabKeyboardWhenMapped(timerWindow_);
    // A click into another program makes that program the active one: from
    // then on its keys are its own.
    GlobalButtonMonitor& monitor = buttons();
    monitor.retain();
    countdownClickWatch_ = connect(&monitor, &GlobalButtonMonitor::buttonPressed, this,
                                   [this](Qt::MouseButton, QPoint, bool onOwnWindow) {
                                       if (onOwnWindow)
                                           return;
                                       DebugLogger::shared().log(
                                           QStringLiteral("Countdown: another program was clicked, keys are its own"));
                                       letGoOfKeyboard();
                                   });
}

void RegionSelector::letGoOfKeyboard()
{
    if (timerWindow_ && timerWindow_->windowHandle())
        timerWindow_->windowHandle()->setKeyboardGrabEnabled(false);
    if (countdownClickWatch_) {
        disconnect(countdownClickWatch_);
        countdownClickWatch_ = {};
        buttons().release();
    }
}
