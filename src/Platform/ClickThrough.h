#pragma once

#include <QPointer>
#include <QRect>
#include <QWindow>

#include <optional>

// Makes a shown top-level window transparent to the pointer, so clicks, drags
// and the pointer reach whatever lies below it, and gives the input back. The
// window stays shown throughout.
class ClickThrough {
public:
    virtual ~ClickThrough() = default;
    virtual void setClickThrough(QWindow* window, bool enabled) = 0;
    // Limits where the window takes the pointer to `area` (window
    // coordinates, points): a window that draws its own shadow around its
    // content lets the clicks on that shadow reach what lies below. Nothing:
    // the whole window. Click-through, while on, passes everything through.
    virtual void setInputArea(QWindow* window, const std::optional<QRect>& area)
    {
        (void)window;
        (void)area;
    }

    // The X11 helper when the platform is xcb; elsewhere one that sets only
    // Qt's own flag.
    static ClickThrough& shared();
};

