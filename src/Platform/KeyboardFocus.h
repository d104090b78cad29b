#pragma once

#include <cstdint>

// Which window has the keyboard, taken before our own windows take it, and
// given back once they are gone: a window of ours that had the keyboard and
// disappears leaves it to no window at all, so the user's typing would go
// nowhere. Off X11 there is nothing to take or give back.
class KeyboardFocus {
public:
    struct Holder {
        // The window the server sends keys to, and the one the window
        // manager calls active (zero without a window manager).
        std::uint32_t focus = 0;
        std::uint32_t active = 0;
        bool isEmpty() const { return focus == 0 && active == 0; }
    };

    static Holder current();
    // Through the window manager where it manages the window, so that it
    // raises and marks it as the user's click would; directly otherwise.
    static void giveBackTo(const Holder& holder);
};
