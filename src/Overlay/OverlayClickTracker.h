#pragma once

#include <QPointF>

#include <optional>

// Counts clicks and tells a click from a drag for one content view.
//
// Qt reports a second press as a double click but has no notion of a third,
// and it counts a press-drag-release as a click like any other. A capture that
// was just moved must not close as if it had been clicked, so a release only
// counts as a click when the pointer stayed within the drag distance and the
// press did not turn into a gesture (a window move, a stroke, a crop).
class OverlayClickTracker {
public:
    OverlayClickTracker(int doubleClickIntervalMs, double dragDistance);

    // A press at `globalPos` (any y direction, only distances count) at
    // `timestampMs`; returns its click count (1, 2, 3, ...).
    int press(QPointF globalPos, qint64 timestampMs);
    // The pointer is at `globalPos` while the button is down.
    void move(QPointF globalPos);
    // The press became a gesture of its own.
    void markGesture();

    struct Release {
        int clickCount = 0;  // 0 when the release is no click at all
    };
    Release release(QPointF globalPos);

    // Current press, for the release handler.
    bool travelled() const { return travelled_; }

private:
    int doubleClickIntervalMs_;
    double dragDistance_;
    std::optional<QPointF> pressPos_;
    std::optional<QPointF> lastClickPos_;
    qint64 lastPressTime_ = 0;
    int count_ = 0;
    bool travelled_ = false;
    bool gesture_ = false;
};
