#pragma once

// Waits until the display server has carried out every request this program
// sent so far (an unmap, above all). Off X11 it returns at once.
class DisplaySync {
public:
    static void waitForServer();
};
