#include "Overlay/WindowDragGesture.h"

#include "Core/DebugLogger.h"
#include "Core/SwiftText.h"
#include "Overlay/OverlayWindow.h"
#include "Overlay/OverlayWindowDelegate.h"

WindowDragGesture::WindowDragGesture(OverlayWindow& overlay, GlobalPoint pointer)
    : overlay_(overlay), startPointer_(pointer), startOrigin_(overlay.frame().origin())
{
    if (OverlayWindowDelegate* owner = overlay_.overlayDelegate())
        owner->overlayWindowDidStartDrag(&overlay_);
    DebugLogger::shared().log(QStringLiteral("Started manual drag at screen pos: ")
                              + SwiftText::point(QPointF(pointer.x, pointer.y)));
}

void WindowDragGesture::move(const Position& position)
{
    // Whether the release still counts as a click is the click tracker's to
    // say; the window itself moves at once.
    const GlobalPoint delta{position.global.x - startPointer_.x, position.global.y - startPointer_.y};
    overlay_.setFrameOrigin({startOrigin_.x + delta.x, startOrigin_.y + delta.y});
    if (OverlayWindowDelegate* owner = overlay_.overlayDelegate())
        owner->overlayWindowDidMove(&overlay_, delta);
}

// The capture stays where the last step put it.
void WindowDragGesture::release(QPointF) {}

void WindowDragGesture::cancel() {}
