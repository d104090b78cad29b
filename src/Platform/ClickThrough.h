#pragma once

#include <QPointer>
#include <QWindow>

// Makes a shown top-level window transparent to the pointer, so clicks, drags
// and the pointer reach whatever lies below it, and gives the input back. The
// window stays shown throughout.
class ClickThrough {
public:
    virtual ~ClickThrough() = default;
    virtual void setClickThrough(QWindow* window, bool enabled) = 0;

    // The X11 helper when the platform is xcb; elsewhere one that sets only
    // Qt's own flag.
    static ClickThrough& shared();
};

