#pragma once

#include "Platform/GlobalGeometry.h"

#include <QWidget>

class Desktop;
class SelectionView;

// The borderless window over one whole display during a region selection.
// It bypasses the window manager, so nothing decorates, moves or stacks it
// below other windows, and carries one SelectionView over its whole area.
class SelectionPanel : public QWidget {
    Q_OBJECT
public:
    // `translucent`: let the desktop show through (needs a compositor).
    SelectionPanel(const GlobalRect& screenFrame, const Desktop& desktop, bool translucent);
    ~SelectionPanel() override;

    SelectionView* selectionView() const { return view_; }
    const GlobalRect& screenFrame() const { return screenFrame_; }
    const Desktop& desktop() const { return desktop_; }
    bool isTranslucent() const { return translucent_; }
    // Whether the panel's window has been on the screen before: its first
    // showing paints a fresh backing store of the display's size.
    bool hasBeenExposed() const { return hasBeenExposed_; }
    void setHasBeenExposed() { hasBeenExposed_ = true; }

private:
    const Desktop& desktop_;
    GlobalRect screenFrame_;
    bool translucent_;
    bool hasBeenExposed_ = false;
    SelectionView* view_;
};
