#pragma once

#include "Core/Constants.h"

#include <Qt>

#include <cstdint>

// The modifiers of a global hotkey, in the vocabulary of the hotkey table
// (command, shift, option, control).
struct KeyModifiers {
    std::uint32_t rawValue = 0;

    static constexpr std::uint32_t command = 1;
    static constexpr std::uint32_t shift = 2;
    static constexpr std::uint32_t option = 4;
    static constexpr std::uint32_t control = 8;

    constexpr bool contains(std::uint32_t member) const { return (rawValue & member) == member; }

    // The legacy hotkey mask the table's numbers are written in:
    // command 0x100, shift 0x200, option 0x800, control 0x1000.
    std::uint32_t carbonFlags() const;

    // The modifiers of this desktop, mapped the way the whole program maps the
    // table: command → Ctrl, control → Meta (Super), option → Alt, shift → Shift.
    Qt::KeyboardModifiers qtModifiers() const;

    // From a shortcut table entry's modifier flags; any flag other than the
    // four (caps lock, function, keypad) is dropped.
    static KeyModifiers fromShortcutModifiers(Constants::Modifiers flags);
    Constants::Modifiers shortcutModifiers() const;

    friend constexpr bool operator==(KeyModifiers, KeyModifiers) = default;
};
