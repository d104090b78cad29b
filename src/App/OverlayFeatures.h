#pragma once

// Capture-window operations that arrive with the capture's later modes (text
// selection, crop, rulers, feedback). The commands call them through here, so
// they act as soon as the window offers them and do nothing before.
namespace OverlayFeatures {

#define PELLOQUIN_OVERLAY_FEATURE(name)                     \
    template <typename Overlay>                             \
    void name(Overlay* overlay)                             \
    {                                                       \
        if constexpr (requires { overlay->name(); })        \
            overlay->name();                                \
    }

PELLOQUIN_OVERLAY_FEATURE(hideTextSelection)
PELLOQUIN_OVERLAY_FEATURE(showTextSelection)
PELLOQUIN_OVERLAY_FEATURE(startCropMode)
PELLOQUIN_OVERLAY_FEATURE(toggleRuler)
PELLOQUIN_OVERLAY_FEATURE(showCopiedFeedback)

#undef PELLOQUIN_OVERLAY_FEATURE

}  // namespace OverlayFeatures
