/*
 * Trims one side of a capture as the pointer moves. The constructor records the frame, pointer,
 * insets, scale and strokes at the start; each move computes new insets and strokes from that
 * record through CropGeometry and applies both to the overlay together.
 */
#include "Overlay/EdgeTrimGesture.h"

#include "Core/DebugLogger.h"
#include "Core/SwiftText.h"
#include "Overlay/CropGeometry.h"
#include "Overlay/OverlayContentView.h"

#include <algorithm>

EdgeTrimGesture::EdgeTrimGesture(OverlayWindow& overlay, CropEdge edge, GlobalPoint pointer)
    : overlay_(overlay), edge_(edge), anchorStrokes_(overlay.metadata().annotations)
{
    // Image pixels per view point, such as 2 for an 800-pixel image in a 400-point view. The lower
    // bound of 1 prevents division by a zero width.
    const double scale = overlay_.capturedImage().width() / std::max(1.0, double(overlay_.overlayView()->width()));
    const GlobalRect frame = overlay_.frame();
    anchor_ = OverlayWindow::CropAnchorState{frame, pointer, overlay_.cropInsets(), scale};
    DebugLogger::shared().log(QStringLiteral("Started Crop: ") + toString(edge) + QStringLiteral(" | Frame: ")
                              + SwiftText::rect(QRectF(frame.x, frame.y, frame.width, frame.height)));
}

void EdgeTrimGesture::trimTo(GlobalPoint pointer)
{
    const QSize base = overlay_.originalImage().size();
    if (base.isEmpty())
        return;
    const QPointF delta(pointer.x - anchor_.startMouseLocation.x, pointer.y - anchor_.startMouseLocation.y);
    const std::optional<CropGeometry::Insets> insets =
        CropGeometry::dragInsets(edge_, anchor_.initialInsets, delta, anchor_.initialScale, base);
    // A step that would leave too little of the image is skipped, so the previous trim stays.
    if (!insets)
        return;
    overlay_.applyEdgeTrim(edge_, anchor_, *insets,
                           CropGeometry::retrimStrokes(anchorStrokes_, anchor_.initialInsets, *insets, base));
}

void EdgeTrimGesture::move(const Position& position)
{
    trimTo(position.global);
}

void EdgeTrimGesture::release(QPointF) {}

// Moves take effect at once, and cancelling doesn't undo them.
void EdgeTrimGesture::cancel() {}
