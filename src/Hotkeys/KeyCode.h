#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The keys a global hotkey can use. The raw values are the virtual key codes of
// an ANSI keyboard, the numbers the hotkey table has always been written in;
// the platform layer turns them into the keys of this desktop.
enum class KeyCode : std::uint32_t {
    a = 0, b = 11, c = 8, d = 2, e = 14, f = 3, g = 5, h = 4, i = 34, j = 38,
    k = 40, l = 37, m = 46, n = 45, o = 31, p = 35, q = 12, r = 15, s = 1, t = 17,
    u = 32, v = 9, w = 13, x = 7, y = 16, z = 6,
    plus = 24,   // the key with "=" and "+"
    minus = 27,
};

namespace KeyCodes {

// Every case in declaration order: a to z, plus, minus.
const std::array<KeyCode, 28>& allCases();

// The case with that raw value, or nothing for a number not in the table.
std::optional<KeyCode> fromRaw(std::uint32_t raw);

// From a shortcut's key text: a single letter (either case), "-" or "+".
// Anything else (digits, punctuation, spaces, longer texts) gives nothing.
std::optional<KeyCode> fromShortcutKey(const QString& key);

inline std::uint32_t carbonCode(KeyCode key) { return static_cast<std::uint32_t>(key); }

// "+" for plus, "-" for minus, otherwise the upper-case letter.
QString displayName(KeyCode key);

}  // namespace KeyCodes
