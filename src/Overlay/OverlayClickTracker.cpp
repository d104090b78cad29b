/*
 * Builds runs of clicks out of presses that follow closely in time and place. A press sets the
 * count, movement or a gesture spoils it, and the release reports it and decides whether the run
 * may go on.
 */
#include "Overlay/OverlayClickTracker.h"

#include <QLineF>

OverlayClickTracker::OverlayClickTracker(int doubleClickIntervalMs, double dragDistance)
    : doubleClickIntervalMs_(doubleClickIntervalMs), dragDistance_(dragDistance)
{
}

int OverlayClickTracker::press(QPointF globalPos, qint64 timestampMs)
{
    // Time runs from the previous press, not the first: with a 400 ms interval, presses at 0, 300
    // and 600 count 1, 2, 3.
    const bool continues = count_ > 0 && lastClickPos_
        && timestampMs - lastPressTime_ <= doubleClickIntervalMs_
        && QLineF(*lastClickPos_, globalPos).length() <= dragDistance_;
    count_ = continues ? count_ + 1 : 1;
    lastPressTime_ = timestampMs;
    pressPos_ = globalPos;
    travelled_ = false;
    gesture_ = false;
    return count_;
}

void OverlayClickTracker::move(QPointF globalPos)
{
    if (pressPos_ && QLineF(*pressPos_, globalPos).length() > dragDistance_)
        travelled_ = true;
}

void OverlayClickTracker::markGesture()
{
    gesture_ = true;
}

OverlayClickTracker::Release OverlayClickTracker::release(QPointF globalPos)
{
    // Takes the release point as a last move, so a jump without move events still counts as a
    // drag.
    move(globalPos);
    const bool isClick = pressPos_ && !travelled_ && !gesture_;
    Release result{isClick ? count_ : 0};
    if (isClick) {
        lastClickPos_ = *pressPos_;
    } else {
        // A drag breaks any run of clicks: the next press starts over.
        count_ = 0;
        lastClickPos_.reset();
    }
    pressPos_.reset();
    return result;
}
