#pragma once

#include "Platform/Layer.h"

// A layer that shows one image stretched over its bounds, upright.
class ImageLayer : public Layer {
public:
    QImage image() const { return contents(); }
    void setImage(const QImage& image) { setContents(image); }
};
