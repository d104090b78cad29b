#pragma once

#include "Core/Constants.h"
#include "Hotkeys/Hotkey.h"

#include <functional>
#include <optional>

// One entry of the shortcut table tied to the command a press runs.
struct HotkeyBinding {
    Constants::Shortcut shortcut;
    std::function<void()> handler;
};

// The global hotkey for a shortcut table entry: nothing when its key is not one
// a hotkey can use (see KeyCodes::fromShortcutKey).
std::optional<Hotkey> asHotkey(const Constants::Shortcut& shortcut);
