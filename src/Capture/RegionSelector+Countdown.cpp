// The countdown of a delayed capture: the bubble with the seconds left and
// the frame around the selection, then the capture.
#include "Capture/RegionSelector.h"

#include "Capture/BorderWindow.h"
#include "Capture/SelectionPanel.h"
#include "Capture/SizeTooltipWindow.h"
#include "Capture/TimerWindow.h"
#include "Core/DebugLogger.h"
#include "Platform/Desktop.h"
#include "Platform/HotkeyGrabber.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <memory>

namespace {
constexpr int kCapturePauseMs = 150;  // after the bubble and frame are gone
// The id of the countdown's Escape among the desktop-wide key grabs; the
// global hotkeys count up from 1 and never get near it.
constexpr std::uint32_t kCountdownEscapeID = 0xE5C0'0001;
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
    holdEscapeDuringCountdown();

    if (borderWindow_)
        borderWindow_->deleteLater();
    borderWindow_ = new BorderWindow(rect, desktop());
    borderWindow_->show();
    borderWindow_->raise();
    // The panels had the keyboard and took it with them, leaving it to no
    // window: the one that had it before gets it back, so what the user types
    // while the seconds run goes where it went before the capture began.
    KeyboardFocus::giveBackTo(focusBefore_);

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
        letGoOfEscape();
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

void RegionSelector::holdEscapeDuringCountdown()
{
    // The panels took the keyboard while the user selected; now that they are
    // hidden, only Escape is taken from the desktop, so the program the user
    // turns to meanwhile gets every other key (Alt+Tab included), and Escape
    // still cancels whichever program is in front.
    HotkeyGrabber& grabber = keys();
    escapeWatch_ = connect(&grabber, &HotkeyGrabber::pressed, this, [this](std::uint32_t id) {
        if (id != kCountdownEscapeID)
            return;
        DebugLogger::shared().log(QStringLiteral("Countdown: Escape pressed, capture cancelled"));
        close();
    });
    if (!grabber.grab(kCountdownEscapeID, QKeyCombination(Qt::Key_Escape)))
        DebugLogger::shared().log(
            QStringLiteral("Countdown: Escape is held by another program; it cancels only in our own windows"));
}

void RegionSelector::letGoOfEscape()
{
    if (!escapeWatch_)
        return;
    disconnect(escapeWatch_);
    escapeWatch_ = {};
    keys().ungrab(kCountdownEscapeID);
}
