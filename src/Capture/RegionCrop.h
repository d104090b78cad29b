#pragma once

#include "Platform/GlobalGeometry.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>

// Turns a selection in global points into the pixels of one display's image
// and back. The scale is taken per axis from the image and the screen frame,
// so a grab at any backing scale maps exactly.
struct RegionCrop {
    QRectF pixelRect;          // the selection in image pixels, top-left origin, unclipped
    QRect cropRect;            // pixelRect clipped to the image, widened to whole pixels
    GlobalRect capturedRect;   // cropRect back in global points: where the pixels came from
    double scaleX = 0;
    double scaleY = 0;

    // A crop needs more than one pixel on each axis.
    bool isUsable() const { return cropRect.width() > 1 && cropRect.height() > 1; }

    static RegionCrop plan(const GlobalRect& selection, const GlobalRect& screenFrame, QSize imageSize);

    // The crop's pixels (cropRect clipped to the image), without copying
    // them: a read-only image over the source's own rows that holds a
    // reference to the source, so the pixels live as long as the crop or any
    // copy of it, whatever else happens to the source. Writing to the crop
    // copies it first; nothing ever writes into the source through it. The
    // owner keeps a compact copy later, off the GUI thread, and lets the
    // source go. Formats that are not 32 bits a pixel are copied.
    static QImage cut(const QImage& source, const QRect& cropRect);
};
