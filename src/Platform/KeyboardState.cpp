/*
 * Passes on the keyboard state that the shared PlatformServices supplies.
 */
#include "Platform/KeyboardState.h"

#include "Platform/PlatformServices.h"

KeyboardState& KeyboardState::shared()
{
    return PlatformServices::shared().keyboardState();
}
