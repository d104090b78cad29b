#pragma once

#include "Platform/KeyboardState.h"

// Reads the server's key map (QueryKeymap) for the keys bound to the space bar.
class X11KeyboardState : public KeyboardState {
public:
    bool isSpaceHeld() const override;
};
