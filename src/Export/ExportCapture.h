#pragma once

#include "Annotation/Stroke.h"
#include "Capture/CaptureMetadata.h"

#include <QImage>
#include <QList>

// What an export needs of a capture, copied on the main thread so that edits
// made afterwards reach neither the file nor the clipboard: the image as the
// capture window shows it (without strokes, zoom or grayscale), its strokes
// in drawing order, and the scale and zoom that place the strokes on it.
struct ExportCapture {
    QImage image;
    QList<Stroke> strokes;
    double scaleFactor = 1.0;  // image pixels per point of the capture at zoom 1
    double zoom = 1.0;

    static ExportCapture from(const QImage& image, const CaptureMetadata& metadata)
    {
        return ExportCapture{image, metadata.annotations, metadata.scaleFactor, metadata.zoom};
    }
};
