#pragma once

#include "support/JourneySupport.h"
#include "support/RealPanel.h"

#include <QColor>
#include <QList>
#include <QRect>

// The journey a user takes with Pelloquin's tray icon on a real panel: the
// panel draws the icon (our picture, not a placeholder), a click on it opens
// a menu beside it, and the items New Capture, About, Settings and the
// hotkeys switch, chosen with the pointer in the menu the panel draws, each
// do what they say. On the way it reads the key texts the panel shows and
// looks at an item's picture while the panel highlights it.
class PanelJourney : public Journey::JourneyTest {
protected:
    // What a panel does with the menu it draws, whatever the item sends.
    struct MenuDrawing {
        // The button that makes the panel draw the item's menu itself (some
        // panels ask the item to show its own on a left click).
        int button = 1;
        // Whether it shows items' key texts and pictures at all (mate-panel's
        // Notification Area shows neither, its indicator applet no keys).
        bool keys = true;
        bool pictures = true;
    };
    void takeJourney(RealPanel::Host host, MenuDrawing drawing);
    // The menu the panel draws, opened with `button`, with Pelloquin at 1x
    // and then at 2x: the panel draws it at its own scale, so the two are
    // the same to the pixel, every item's picture whole and clean.
    void compareMenusAtOurTwoScales(RealPanel::Host host, int button);

    // Where the panel shows our icon inside `strip`: the box of the icon's
    // blue pixels; empty while there are too few (nothing, or a placeholder).
    static QRect iconIn(const QRect& strip);
    // Clicks the icon with `button` and waits for a menu (a window of
    // anyone's, at least a few items tall) to show beside it, clicking again
    // as a user would when none does; its frame, or that of a menu shown
    // away from the icon, or empty.
    QRect openMenu(QPoint icon, int button);
    // Closes the open menu `frame` with Escape and waits until it is gone.
    void closeMenu(const QRect& frame);
    // The pixels of an item's picture, left of `label`, that stand out from
    // the highlight the panel draws behind the item once the pointer is on it.
    int pictureContrastWhileHighlighted(const QRect& menu, const QRect& label);
};
