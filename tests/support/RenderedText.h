#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>

// Pictures of known text for recognition tests.
namespace RenderedText {

struct Line {
    QString text;
    int pixelSize = 16;
    int left = 0;
    int baseline = 0;
};

// Paints `lines` in DejaVu Sans and returns the picture; `ink` receives where
// each line's ink landed, in pixels, y down.
QImage render(const QSize& size, const QList<Line>& lines, QList<QRect>* ink = nullptr,
              QColor text = Qt::black, QColor paper = Qt::white);

// A normalised box (origin bottom-left) in pixels of a picture of `size`, y down.
QRectF toPixels(const QRectF& box, const QSize& size);

}  // namespace RenderedText
