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

// Grounds that are not plain, as wallpapers and photographs are.
enum class Texture {
    grain,   // fine grey grain, as of a photographed surface
    clouds,  // broad light and dark patches in warm tones with a coarse grain
    tiles,   // small two-tone tiles with a grain
};
// A picture of `size` covered with `texture`, the same for the same `seed`.
QImage textured(const QSize& size, Texture texture, quint32 seed = 1);

// Paints `lines` in DejaVu Sans over a copy of `ground`; `ink` as for render().
QImage renderOver(const QImage& ground, const QList<Line>& lines, QList<QRect>* ink = nullptr,
                  QColor text = Qt::black);

// A normalised box (origin bottom-left) in pixels of a picture of `size`, y down.
QRectF toPixels(const QRectF& box, const QSize& size);

}  // namespace RenderedText
