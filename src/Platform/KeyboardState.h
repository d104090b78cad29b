#pragma once

// Whether a key is held right now, asked of the keyboard itself rather than
// learnt from events, which miss a key pressed while another program had focus.
class KeyboardState {
public:
    virtual ~KeyboardState() = default;
    virtual bool isSpaceHeld() const = 0;

    // X11 when the platform is xcb, else one that answers false.
    static KeyboardState& shared();
};

