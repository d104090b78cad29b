#pragma once

#include "Hotkeys/KeyCode.h"
#include "Hotkeys/KeyModifiers.h"

#include <QKeyCombination>
#include <QString>

// One system-wide key combination.
struct Hotkey {
    KeyCode key = KeyCode::a;
    KeyModifiers modifiers;

    std::uint32_t carbonKeyCode() const { return KeyCodes::carbonCode(key); }
    std::uint32_t carbonModifiers() const { return modifiers.carbonFlags(); }

    // The modifier symbols in the order ⌃ ⌥ ⇧ ⌘, then the key: "⌃⇧N".
    QString description() const;
    // The same combination on this desktop's keyboard, and in its key names
    // ("Meta+Shift+N") for texts the user reads.
    QKeyCombination keyCombination() const;
    QString nativeText() const;

    friend bool operator==(const Hotkey&, const Hotkey&) = default;
};
