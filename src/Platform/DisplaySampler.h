#pragma once

#include "Platform/Desktop.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

#include <optional>

// A few pixels of what a display shows right now, for the loupe and the colour
// picker, which read a small square under the pointer many times a second.
// The rectangle is in the display's own points (origin at its top-left corner,
// y down); the image comes back in device pixels, so it is twice as large on a
// display at a device-pixel ratio of 2.
class DisplaySampler {
public:
    virtual ~DisplaySampler() = default;

    // Null when the rectangle is empty or the display cannot be read.
    virtual QImage sample(const DesktopScreen& screen, const QRect& localRect) = 0;
    // The colour of the one device pixel under the pointer, where the
    // platform knows the pointer to the device pixel (Qt reports it in
    // points, which on a display at 2x covers four device pixels); nothing
    // where it does not.
    virtual std::optional<QColor> colorUnderPointer() { return std::nullopt; }

    static DisplaySampler& shared();
    // Installs `sampler` (nullptr restores the real one); returns the previous.
    static DisplaySampler* setShared(DisplaySampler* sampler);
};

