#pragma once

#include "Platform/KeyboardState.h"

// A test double of KeyboardState: it does nothing on the desktop and lets the
// test see and steer what the program asked of it.
class FakeKeyboardState : public KeyboardState {
public:
    bool isSpaceHeld() const override { return spaceHeld; }
    bool spaceHeld = false;
};
