/*
 * Each function tests its state in order of precedence and returns at the first match, so the
 * order of the tests is the rule.
 */
#include "Overlay/OverlayClickRules.h"

OverlayClickRules::ClickAction OverlayClickRules::click(const State& state)
{
    if (state.anySamplingActive)
        return ClickAction::None;
    if (state.cropMode)
        return ClickAction::EndCropMode;
    // Tested after crop mode, so a click still ends a crop on a locked capture.
    if (state.toolSelected || state.locked)
        return ClickAction::None;
    return state.closeClickBehavior == kSingle ? ClickAction::RequestClose : ClickAction::None;
}

OverlayClickRules::DoubleClickAction OverlayClickRules::doubleClick(const State& state, bool textStrokeHit)
{
    if (state.anySamplingActive || state.toolSelected)
        return DoubleClickAction::None;
    if (textStrokeHit)
        return DoubleClickAction::EditText;
    // A lock blocks only this close; without "double" set, a locked capture still zooms.
    if (state.closeClickBehavior == kDouble)
        return state.locked ? DoubleClickAction::None : DoubleClickAction::RequestClose;
    return DoubleClickAction::ToggleZoom;
}
