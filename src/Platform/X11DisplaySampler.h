#pragma once

#include "Platform/DisplaySampler.h"

// Reads the pixels with one GetImage request on the root window of the X
// server, in device pixels. A sample is a few thousand bytes, so a plain
// request costs less than setting up shared memory for it; the screen as a
// whole is never read. Where the server's pixel layout is not the common
// 32-bit one, or there is no X server, Qt's screen grab serves instead.
class X11DisplaySampler : public DisplaySampler {
public:
    QImage sample(const DesktopScreen& screen, const QRect& localRect) override;
    std::optional<QColor> colorUnderPointer() override;
};
