/*
 * Converts a shortcut table entry, checking the key first because only that can fail.
 */
#include "Hotkeys/HotkeyBinding.h"

std::optional<Hotkey> asHotkey(const Constants::Shortcut& shortcut)
{
    const auto key = KeyCodes::fromShortcutKey(shortcut.key);
    if (!key)
        return std::nullopt;
    return Hotkey{*key, KeyModifiers::fromShortcutModifiers(shortcut.modifiers)};
}
