#pragma once

#include <QPointF>

#include <memory>

class OverlayWindow;
class QMenu;

// The capture's instruments that live outside the overlay: the context menu,
// the loupe, the colour picker and the rulers. Their owner installs one
// implementation for the whole application with
// `OverlayWindow::setInstruments()`; until then the overlay offers no context
// menu and the instrument commands do nothing. The implementation keeps its
// state in the overlay's instrument fields (`isColorPickerMode`,
// `loupeWindow`, `rulerOverlay`, ...).
class OverlayInstruments {
public:
    virtual ~OverlayInstruments() = default;

    // A newly built context menu whose items act on `overlay`; null for none.
    virtual std::unique_ptr<QMenu> buildMenu(OverlayWindow& overlay) = 0;

    // Opens the loupe, or closes it when it is shown.
    virtual void toggleLoupe(OverlayWindow& overlay) = 0;
    // Chooses the loupe's magnification: the level already shown closes the
    // loupe, another one shows at once, and a closed loupe opens at it.
    virtual void setMagnification(OverlayWindow& overlay, double level) = 0;
    // Enters colour-picker mode, or leaves it when it is on.
    virtual void toggleColorPicker(OverlayWindow& overlay) = 0;
    // Copies the colour under the pointer; `viewPoint` is not used by the picker.
    virtual void pickColor(OverlayWindow& overlay, QPointF viewPoint) = 0;
    // Drops the picker's and the loupe's click watchers when present.
    virtual void removeColorPickerClickMonitor(OverlayWindow& overlay) = 0;
    virtual void removeLoupeRightClickMonitor(OverlayWindow& overlay) = 0;
    // Sets the ruler's image pixels per view point when a ruler is shown.
    virtual void setRulerPixelsPerPoint(OverlayWindow& overlay, double pixelsPerPoint) = 0;
};
