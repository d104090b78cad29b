#pragma once

#include <QImage>
#include <QTransform>
#include <vector>

class Layer;

// Draws the finished pen-like strokes of a busy annotation layer into its
// bitmap in horizontal bands, on all cores. Each band takes the strokes that
// reach it in drawing order, so blending is as one by one; every pixel's
// coverage is worked out from the line's geometry alone, so the bands meet
// without seams and the pixels are those each stroke layer would paint
// itself (round-capped lines as their own coverage rasteriser draws them).
//
// Only for layers that are plain rasterised lines (see `accepts`); the
// caller paints anything else its usual way. The layers must not change
// while `render` runs.
class StrokeBandRenderer {
public:
    // Whether every one of `layers` is drawn here under `world` (their
    // superlayer's space to the image's pixels, scale and translation only).
    static bool accepts(const std::vector<const Layer*>& layers, const QTransform& world);
    static bool accepts(const Layer& layer, const QTransform& world);

    // Draws `layers` in order over `image` (premultiplied ARGB, device pixel
    // ratio 1) in bands of `bandHeight` rows, on the shared thread pool
    // when `parallel`. False, with the image untouched, when a layer is not
    // one `accepts` takes or its line is too large to rasterise.
    static bool render(QImage& image, const std::vector<const Layer*>& layers, const QTransform& world,
                       int bandHeight, bool parallel);
    // The band height `render` is given by the annotation layer: a few bands
    // per core, so a slow band does not hold up the rest.
    static int bandHeightFor(int imageHeight);
};
