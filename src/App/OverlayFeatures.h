#pragma once

// Capture-window operations that arrive with text selection. The commands
// call them through here, so they act as soon as the window offers them and
// do nothing before.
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

#undef PELLOQUIN_OVERLAY_FEATURE

}  // namespace OverlayFeatures
