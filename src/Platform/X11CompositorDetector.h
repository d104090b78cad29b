#pragma once

#include "Platform/CompositorDetector.h"

// Asks the X server whether the compositing-manager selection of the default
// screen (_NET_WM_CM_S<n>) has an owner, on every call, since a compositor may
// start or stop while we run.
class X11CompositorDetector : public CompositorDetector {
public:
    bool isCompositing() const override;
};
