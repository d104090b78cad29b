// The hand-over to the capture's instruments (loupe, colour picker, rulers,
// context menu), which live outside the window.
#include "Overlay/OverlayWindow.h"

#include "Overlay/OverlayInstruments.h"


namespace {

// Requests for an instrument go through one pointer shared by all captures, with the asking
// capture passed along; while it is null, no instrument is reached. The pointer is not deleted
// here, so the installed object must stay alive until it is replaced. Whether an instrument is
// active is read from the capture's own members.
OverlayInstruments* installedInstruments = nullptr;

}  // namespace

// --- Instruments ------------------------------------------------------------------

void OverlayWindow::setInstruments(OverlayInstruments* instruments)
{
    installedInstruments = instruments;
}

OverlayInstruments* OverlayWindow::instruments()
{
    return installedInstruments;
}

void OverlayWindow::selectToolOnAll(std::optional<ToolType> tool)
{
    for (OverlayWindow* overlay : allOverlays()) {
        // Needed here because setCurrentTool ends crop mode only when it is given a tool.
        if (!tool)
            overlay->endCropMode();
        overlay->setCurrentTool(tool);
    }
}

bool OverlayWindow::isRulerActive() const
{
    // A ruler without a parent widget counts as inactive, even if the object still exists.
    return rulerOverlay && rulerOverlay->parentWidget();
}

bool OverlayWindow::isLoupeActive() const
{
    return loupeWindow && loupeWindow->isVisible();
}

void OverlayWindow::toggleLoupe()
{
    if (OverlayInstruments* tools = instruments())
        tools->toggleLoupe(*this);
}

void OverlayWindow::setMagnification(double level)
{
    if (OverlayInstruments* tools = instruments())
        tools->setMagnification(*this, level);
}

void OverlayWindow::toggleColorPicker()
{
    // With no instruments the flag is cleared directly, so picker mode cannot stay on.
    if (OverlayInstruments* tools = instruments())
        tools->toggleColorPicker(*this);
    else
        isColorPickerMode = false;
}

void OverlayWindow::pickColor(QPointF viewPoint)
{
    if (OverlayInstruments* tools = instruments())
        tools->pickColor(*this, viewPoint);
}

bool OverlayWindow::isAnySamplingModeActive()
{
    for (const OverlayWindow* overlay : allOverlays()) {
        if (overlay->isColorPickerMode || overlay->isLoupeActive())
            return true;
    }
    return false;
}
