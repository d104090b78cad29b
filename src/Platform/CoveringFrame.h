#pragma once

#include "Platform/GlobalGeometry.h"

#include <QRectF>

class Desktop;
class QWidget;

// Places a top-level window over a frame that may start or end between two
// whole points. On a scaled screen a point is several device pixels, and Qt
// places windows on whole points only: rounding such a frame would stretch
// its content by a device pixel and move it by one. The window gets instead
// the smallest frame of whole points that covers the frame, and the caller is
// told where the frame lies inside it, to draw its content there.
class CoveringFrame {
public:
    // Sizes `window` (when given) to cover `frame` (global points), its
    // shadow margin around that, and returns where `frame` lies inside the
    // covering rectangle: points, y down, from its top-left corner.
    static QRectF apply(const Desktop& desktop, QWidget* window, const GlobalRect& frame);
};
