#pragma once

#include "Core/Constants.h"

#include <QKeySequence>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

struct xcb_connection_t;

// Turns the shortcut table's macOS-style entries into this desktop's keys.
// Modifiers follow Qt's own macOS convention, so the program's shortcuts stay
// clear of the Ctrl+S/Ctrl+Z/Ctrl+W that every other program uses:
// command -> Ctrl, control -> Meta (Super), option -> Alt, shift -> Shift.
namespace KeyMapping {

// Qt's key for a shortcut key text; nothing for empty or unknown keys.
std::optional<Qt::Key> qtKey(const QString& key);
Qt::KeyboardModifiers qtModifiers(Constants::Modifiers modifiers);

// The sequence a menu item or shortcut takes; empty when the entry has no key
// or a key we cannot convert.
QKeySequence toKeySequence(const Constants::Shortcut& shortcut);

// What the user reads next to a menu item, in this desktop's key names
// ("Super+Shift+N"); empty when there is no key.
QString displayText(const Constants::Shortcut& shortcut);
QString displayText(const QKeySequence& sequence);

// ---- global key grabs on the X server ----

struct X11KeyGrab {
    std::uint8_t keycode = 0;
    std::uint16_t modifiers = 0;  // X11 modifier mask (Shift, Control, Mod1 = Alt, Mod4 = Super)
    bool operator==(const X11KeyGrab&) const = default;
};

// The keysym of a key text (letters as their lower-case keysym, since the
// shift state travels in the modifier mask); nothing for empty or unknown keys.
std::optional<std::uint32_t> x11Keysym(const QString& key);
std::uint16_t x11ModifierMask(Constants::Modifiers modifiers);

// Finds the keycode that produces a keysym on the current keyboard.
using KeycodeLookup = std::function<std::optional<std::uint8_t>(std::uint32_t keysym)>;

std::optional<X11KeyGrab> toX11KeyGrab(const Constants::Shortcut& shortcut, const KeycodeLookup& lookup);
// With the keyboard mapping of `connection` (xcb-keysyms).
std::optional<X11KeyGrab> toX11KeyGrab(const Constants::Shortcut& shortcut, xcb_connection_t* connection);
// With Qt's own X connection; nothing when the program does not run on X11.
std::optional<X11KeyGrab> toX11KeyGrab(const Constants::Shortcut& shortcut);

// A grab matches only the exact modifier state, so a hotkey must also be
// grabbed with Caps Lock, Num Lock and both held: the four grabs, plain first.
std::array<X11KeyGrab, 4> withLockVariants(const X11KeyGrab& grab, std::uint16_t numLockMask);
// The modifier bit that carries Num Lock on this server's keyboard (usually
// Mod2); 0 when no modifier does.
std::uint16_t numLockMask(xcb_connection_t* connection);

}  // namespace KeyMapping
