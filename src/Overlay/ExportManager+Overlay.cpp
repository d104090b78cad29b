// The pinned-capture side of the export code. It lives with the overlay
// because it reads the capture window; the export code below it never does.
#include "Export/ExportManager.h"

#include "Overlay/OverlayWindow.h"

#include <QPointer>

namespace {
// What an export takes of a pinned capture, taken at the moment it is needed:
// crop mode ends and the strokes are brought into the record first.
ExportCapture captureOf(OverlayWindow* overlay)
{
    overlay->endCropMode();
    overlay->updateMetadataAnnotations();
    return ExportCapture::from(overlay->capturedImage(), overlay->metadata());
}
}  // namespace

void ExportManager::saveOverlay(OverlayWindow* overlay, std::function<void(SaveOutcome)> completion)
{
    QPointer<OverlayWindow> target(overlay);
    SaveHooks hooks;
    hooks.above = overlay;
    hooks.setSavingHighlight = [target](bool on) {
        if (target)
            target->setSavingHighlight(on);
    };
    hooks.takeCapture = [target] { return target ? captureOf(target) : ExportCapture{}; };
    saveCaptureWithOutcome(std::move(hooks), std::move(completion));
}

void ExportManager::copyOverlayToClipboard(OverlayWindow* overlay, std::function<void(bool)> completion)
{
    copyToClipboard(captureOf(overlay), std::move(completion));
}
