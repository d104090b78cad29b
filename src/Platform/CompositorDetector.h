#pragma once

// Whether a compositing manager runs on the display. Without one, windows with
// an alpha channel show black where they should be clear, so transparent
// corners must be cut out with a shape instead.
class CompositorDetector {
public:
    virtual ~CompositorDetector() = default;
    virtual bool isCompositing() const = 0;

    // The detector for the display the application runs on (X11 when the
    // platform is xcb, else one that answers false).
    static CompositorDetector& shared();
};

