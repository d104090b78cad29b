#pragma once

#include "Platform/DisplaySampler.h"

// Reads from a picture per display that a test gives it, scaled to device
// pixels as the display would show it, and counts the reads.
class FakeDisplaySampler : public DisplaySampler {
public:
    // `picture` is the display in device pixels.
    void setPicture(DisplayID displayID, const QImage& picture) { pictures_.insert(displayID, picture); }
    QImage sample(const DesktopScreen& screen, const QRect& localRect) override;
    int sampleCount() const { return samples_; }
    QRect lastRect() const { return lastRect_; }

private:
    QHash<DisplayID, QImage> pictures_;
    int samples_ = 0;
    QRect lastRect_;
};
