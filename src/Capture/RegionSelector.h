#pragma once

#include "Capture/SelectionViewDelegate.h"
#include "Platform/GlobalGeometry.h"
#include "Platform/KeyboardFocus.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Alert;
class BorderWindow;
class DamageWatcher;
class Desktop;
class FrozenImageWindow;
class HotkeyGrabber;
class QKeyEvent;
class QLabel;
class QTimer;
class ScreenGrabber;
class SelectionPanel;
class SelectionView;
class SizeTooltipWindow;
class TimerWindow;

// One interactive region capture, from the request until the capture is
// delivered or abandoned. It covers every display with a selection panel,
// optionally freezes what the displays show first, follows the drag, lets
// the arrow keys nudge the selection, shows its size, and on release either
// counts down or captures at once.
//
// A selector ends in exactly one of two ways: `onComplete` is called once, on
// the GUI thread, after the selector has closed; or it closes without a call.
// Once closed it never acts again: every deferred step checks for that.
class RegionSelector : public QObject, public SelectionViewDelegate {
    Q_OBJECT
public:
    using OnComplete = std::function<void(const QImage& image, const GlobalRect& rect, DisplayID displayID)>;

    // What the selector works with; anything left out is the shared instance.
    struct Services {
        Desktop* desktop = nullptr;
        ScreenGrabber* grabber = nullptr;
        Alert* alert = nullptr;
        // Overrides the "FreezeScreenOnInstant" preference when set.
        std::optional<bool> freezeScreenOnInstant;
        // Overrides the compositor check (whether panels may be see-through).
        std::optional<bool> compositing;
        // One countdown step; a second unless a test speeds it up.
        std::chrono::milliseconds countdownTick{1000};
        // Takes Escape from the whole desktop while the countdown runs.
        HotkeyGrabber* keys = nullptr;
    };

    RegionSelector(double delay, OnComplete onComplete, QObject* parent = nullptr);
    RegionSelector(double delay, OnComplete onComplete, Services services, QObject* parent = nullptr);
    ~RegionSelector() override;

    // The request came from a menu item: the menu has just gone, and what it
    // covered is repainted before anything grabs the screen.
    void setStartedFromMenu(bool fromMenu) { startedFromMenu_ = fromMenu; }
    // What a first selection would otherwise make while the user waits for
    // it (each display's grab, its panels, one per display, and the size
    // label's font), in steps for the program to run one event-loop turn
    // each while it rests after its start: a hotkey pressed meanwhile then
    // waits for one step, not for all.
    static QList<std::function<void()>> firstSelectionSteps();

    // Starts the capture; called once, right after construction. A menu of
    // ours still open (the request came by key while it was) is closed first.
    void beginSelection();
    // Ends without a callback and lets go of every window, timer and grab.
    // Any number of calls; only the first acts.
    void close();

    // SelectionViewDelegate
    void selectionDidStart(GlobalPoint point, SelectionView* view) override;
    void selectionDidChange(GlobalPoint point, SelectionView* view) override;
    void selectionDidEnd(GlobalPoint point, SelectionView* view) override;
    void selectionDidCancel() override;

    // The rectangle rule: from a start and an end point, squared with Shift.
    static GlobalRect selectionRect(GlobalPoint from, GlobalPoint to, Qt::KeyboardModifiers modifiers);

    // State, for the owner and for tests
    bool isClosed() const { return isClosed_; }
    bool isCountingDown() const { return isCountingDown_; }
    const GlobalRect& selectionRect() const { return selectionRect_; }
    std::optional<DisplayID> activeDisplayID() const { return activeDisplayID_; }
    QList<SelectionPanel*> overlayWindows() const;
    QList<QWidget*> backgroundWindows() const;
    QWidget* sizeTooltipWindow() const;
    QString sizeTooltipText() const;
    TimerWindow* timerWindow() const;
    BorderWindow* borderWindow() const;
    QHash<DisplayID, QImage> frozenScreenshots() const { return frozenScreenshots_; }

signals:
    // Every display's freeze-frame grab is in (or failed); the selection
    // windows go up next.
    void frozenScreensCaptured();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Start-up and teardown (RegionSelector.cpp)
    void finalizeSelectionUI(bool frozen);
    void restoreCursorState();
    void setupEventMonitors();
    void removeEventMonitors();
    void handleScreenConfigChanged();
    bool handleKey(QKeyEvent* event);

    // Pointer, geometry and nudging (RegionSelector+Input.cpp)
    void handleMouseDown(GlobalPoint point);
    void handleMouseDragged(GlobalPoint point, Qt::KeyboardModifiers modifiers);
    void handleMouseUp();
    void finishSelection();
    void updateSelectionUI(const GlobalRect& rect, GlobalPoint cursorPoint);
    std::optional<GlobalRect> activeDisplayFrame() const;
    bool nudgeSelection(int key, Qt::KeyboardModifiers modifiers);
    DisplayID displayUnder(GlobalPoint point) const;

    // Windows (RegionSelector+Windows.cpp)
    void createOverlayWindows(bool frozen);
    void createBackgroundWindows();
    void createSizeTooltip();
    void updateSizeTooltip(GlobalPoint anchor, GlobalSize size);
    void hideSizeTooltip();
    bool isCompositing() const;
    // Panels over the real desktop are kept between selections.
    bool reusesPanels() const { return services_.desktop == nullptr; }
    void letGoOfPanel(SelectionPanel* panel);
    void grabKeyboardWhenMapped(QWidget* window, int attemptsLeft = 50);
    void showBackdropAtFirstExpose(const QObject* window);

    // Freeze-frame, capture and its failure (RegionSelector+Capture.cpp)
    void captureFrozenScreens(std::function<void()> completion);
    void grabNextFrozenScreen(std::shared_ptr<QList<std::pair<DisplayID, std::function<QImage()>>>> jobs,
                              std::function<void()> completion);
    // `afterCountdown`: the screen has changed since the selection went up,
    // so only a live grab shows what it shows now.
    void performCapture(const GlobalRect& rect, DisplayID displayID, bool afterCountdown);
    void captureAfterUISettled(const GlobalRect& rect, DisplayID displayID, bool afterCountdown);
    // Under a compositor the screen shows our panels until the compositor has
    // painted a frame without them, which a round trip to the server does not
    // wait for. The watch starts before the panels go (the compositor first
    // finishes what they last drew), and the grab waits for its next frame.
    void watchCompositorBeforeHiding(DisplayID displayID, bool afterCountdown);
    // The same watch, begun at the mouse-down on the display the drag starts
    // on: its own connection to the server and its questions are out of the
    // way long before the mouse-up, when every millisecond shows.
    void watchCompositorAhead(DisplayID displayID);
    bool needsCompositorWatch(DisplayID displayID, bool afterCountdown) const;
    void startCompositorWatch(DisplayID displayID);
    void waitForCompositorFrameWithoutPanels();
    // Tells the user, after this call returns, with the text under `descriptionKey`.
    void failCapture(const char* descriptionKey);

    // Countdown (RegionSelector+Countdown.cpp)
    void startCountdown(const GlobalRect& rect, DisplayID displayID);
    // Escape keeps cancelling while the panels are hidden, whichever program
    // has the keyboard; every other key goes where it would have gone.
    void holdEscapeDuringCountdown();
    void letGoOfEscape();

    Desktop& desktop() const;
    ScreenGrabber& grabber() const;
    Alert& alert() const;
    HotkeyGrabber& keys() const;

    Services services_;
    QList<QPointer<SelectionPanel>> overlayWindows_;
    bool isClosed_ = false;
    std::optional<GlobalPoint> selectionStartPoint_;
    GlobalRect selectionRect_;
    std::optional<DisplayID> activeDisplayID_;
    QPointer<SelectionView> activeSelectionView_;
    bool isCountingDown_ = false;
    bool startedFromMenu_ = false;
    // Who had the keyboard before the panels took it; it gets it back when
    // they go and the countdown leaves the user free to type.
    KeyboardFocus::Holder focusBefore_;
    // Hides a helper window, lets it go once its events are done, and forgets it.
    template <typename Window>
    static void dismiss(QPointer<Window>& window)
    {
        if (window) {
            window->hide();
            window->deleteLater();
        }
        window = nullptr;
    }

    QPointer<SizeTooltipWindow> sizeTooltipWindow_;
    QPointer<QLabel> sizeLabel_;
    OnComplete onComplete_;
    double captureDelay_;
    QPointer<QTimer> countdownTimer_;
    QPointer<TimerWindow> timerWindow_;
    QPointer<BorderWindow> borderWindow_;
    QMetaObject::Connection escapeWatch_;
    bool hasPushedCrosshairCursor_ = false;
    bool monitorsInstalled_ = false;
    QHash<DisplayID, QImage> frozenScreenshots_;
    // What each opaque panel shows when the displays are not frozen: the
    // displays as they were when the selection went up.
    QHash<DisplayID, QImage> backdrops_;
    QList<QPointer<FrozenImageWindow>> backgroundWindows_;
    // Deferred steps, stopped by close(): the settling wait before the grab
    // and the pause between the countdown's end and the capture.
    QPointer<QTimer> pendingCapture_;
    // Changes on the display being captured, while its panels go away under a compositor.
    std::unique_ptr<DamageWatcher> compositorWatch_;
    DisplayID compositorWatchDisplay_ = 0;
};
