#pragma once

#include "Overlay/OverlayInstruments.h"
#include "UI/ContextMenuBuilder.h"

// The program's instruments for every capture: the context menu, built from
// the capture's state on each right click, whose chosen command runs once the
// menu has closed. The loupe, the colour picker and the rulers come later:
// their switches keep them out of the menu, and their calls do nothing.
class OverlayContextMenuInstruments : public OverlayInstruments {
public:
    static OverlayContextMenuInstruments& shared();
    explicit OverlayContextMenuInstruments(ContextMenuBuilder::Sources sources = {});

    // What the menu shows of `overlay`, read now.
    static ContextMenuState stateOf(const OverlayWindow& overlay);

    std::unique_ptr<QMenu> buildMenu(OverlayWindow& overlay) override;
    void toggleLoupe(OverlayWindow& overlay) override;
    void toggleColorPicker(OverlayWindow& overlay) override;
    void pickColor(OverlayWindow&, QPointF) override {}
    void removeColorPickerClickMonitor(OverlayWindow&) override {}
    void removeLoupeRightClickMonitor(OverlayWindow&) override {}
    void setRulerPixelsPerPoint(OverlayWindow&, double) override {}

private:
    ContextMenuBuilder::Sources sources_;
};
