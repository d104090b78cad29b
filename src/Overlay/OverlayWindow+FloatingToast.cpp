// The floating confirmation the capture's instruments show near the pointer
// (the colour picker's "copied"). At most one per capture: the panel lives in
// activeToastWindow, which the capture's clean-up closes.
#include "Overlay/OverlayWindow.h"

#include "Overlay/FloatingToast.h"

void OverlayWindow::showFloatingToast(const QString& message, GlobalPoint point)
{
    FloatingToast::present(this, activeToastWindow, message, point, desktop());
}
