#pragma once

#include "Platform/GlobalGeometry.h"

#include <QPointF>

class Desktop;

// The display look-up the region selector uses to learn which display a drag
// began on.
class LegacyCaptureEngine {
public:
    // `point` is in display-services space: origin at the primary screen's
    // top-left corner, y down. The display that contains it (half-open, the
    // first in screen order), else the primary display; 0 without screens.
    static DisplayID displayID(QPointF point, const Desktop& desktop);
    static DisplayID displayID(QPointF point);
};
