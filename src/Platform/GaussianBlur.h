#pragma once

#include <QImage>

// Our own separable Gaussian blur on QImage: three box passes per axis
// approximate the Gaussian closely and cost the same whatever the radius.
namespace GaussianBlur {

enum class Edges {
    Clamp,        // pixels beyond the edge repeat the edge: the result stays opaque to its border
    Transparent,  // pixels beyond the edge are clear: the result fades out at its border
    Inside,       // only the image's own pixels are averaged: nothing is invented beyond the
                  // edge, and an opaque image stays opaque to its border
};

// A blurred copy (premultiplied ARGB32) of `image` with standard deviation
// `sigma` in pixels; a copy unchanged for sigma below 0.5.
QImage blurred(const QImage& image, double sigma, Edges edges = Edges::Clamp);

}  // namespace GaussianBlur
