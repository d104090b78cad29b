/*
 * Translates the program's shortcuts into Qt key sequences, display text and X11 key grabs. Both
 * the Qt and the X11 route look a one-character key up among the special keys first, then in
 * printable ASCII. For a grab, the character becomes a keysym, and the connection's keyboard
 * mapping turns that into a keycode. A key that cannot be translated gives an empty result.
 * numLockMask() and withLockVariants() supply the masks for grabs that should work whatever the
 * lock keys' state.
 */
#include "Platform/KeyMapping.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace KeyMapping {
namespace {

// Keys that are not printable characters, by the control character that the
// shortcut table uses for them.
struct SpecialKey {
    char16_t character;
    Qt::Key qtKey;
    std::uint32_t keysym;
};
constexpr SpecialKey specialKeys[] = {
    {0x0008, Qt::Key_Backspace, 0xff08},  // XK_BackSpace
    {0x0009, Qt::Key_Tab, 0xff09},        // XK_Tab
    {0x000D, Qt::Key_Return, 0xff0d},     // XK_Return
    {0x001B, Qt::Key_Escape, 0xff1b},     // XK_Escape
    {0x007F, Qt::Key_Delete, 0xffff},     // XK_Delete
};

// One table serves both routes, so a shortcut's Qt sequence and its X11 grab agree on the
// modifiers: command is Control in both.
struct ModifierMapping {
    Constants::Modifier modifier;
    Qt::KeyboardModifier qt;
    std::uint16_t x11;
};
// The X masks are the usual ones: Mod1 carries Alt and Mod4 Super on every
// keyboard layout a desktop ships.
constexpr ModifierMapping modifierMappings[] = {
    {Constants::Modifier::command, Qt::ControlModifier, XCB_MOD_MASK_CONTROL},
    {Constants::Modifier::control, Qt::MetaModifier, XCB_MOD_MASK_4},
    {Constants::Modifier::option, Qt::AltModifier, XCB_MOD_MASK_1},
    {Constants::Modifier::shift, Qt::ShiftModifier, XCB_MOD_MASK_SHIFT},
};

std::optional<char16_t> singleCharacter(const QString& key)
{
    if (key.size() != 1)
        return std::nullopt;
    return key.at(0).unicode();
}

}  // namespace

std::optional<Qt::Key> qtKey(const QString& key)
{
    const auto c = singleCharacter(key);
    if (!c)
        return std::nullopt;
    for (const SpecialKey& special : specialKeys)
        if (special.character == *c)
            return special.qtKey;
    // Qt has one code per letter, that of the capital: 'c' becomes Key_A + 2, which is Key_C, and
    // 'C' reaches the same code below.
    if (*c >= u'a' && *c <= u'z')
        return Qt::Key(Qt::Key_A + (*c - u'a'));
    if (*c >= 0x20 && *c <= 0x7e)
        return Qt::Key(*c);  // Qt's codes for printable ASCII are the characters themselves
    return std::nullopt;
}

Qt::KeyboardModifiers qtModifiers(Constants::Modifiers modifiers)
{
    Qt::KeyboardModifiers result;
    for (const ModifierMapping& mapping : modifierMappings)
        if (modifiers.testFlag(mapping.modifier))
            result |= mapping.qt;
    return result;
}

QKeySequence toKeySequence(const Constants::Shortcut& shortcut)
{
    const auto key = qtKey(shortcut.key);
    if (!key)
        return {};
    return QKeySequence(QKeyCombination(qtModifiers(shortcut.modifiers), *key));
}

QString displayText(const Constants::Shortcut& shortcut)
{
    return displayText(toKeySequence(shortcut));
}

// Qt calls the Super key "Meta"; Linux desktops and keyboards call it Super.
QString displayText(const QKeySequence& sequence)
{
    return sequence.toString(QKeySequence::NativeText).replace(QStringLiteral("Meta"), QStringLiteral("Super"));
}

std::optional<std::uint32_t> x11Keysym(const QString& key)
{
    const auto c = singleCharacter(key);
    if (!c)
        return std::nullopt;
    for (const SpecialKey& special : specialKeys)
        if (special.character == *c)
            return special.keysym;
    // Capitals are lowered, so 'C' (0x43) gives 0x63, the same keysym as 'c'; Shift takes part
    // only through the modifier mask.
    if (*c >= u'A' && *c <= u'Z')
        return std::uint32_t(*c - u'A' + u'a');
    if (*c >= 0x20 && *c <= 0x7e)
        return std::uint32_t(*c);  // Latin-1 keysyms are the characters themselves
    return std::nullopt;
}

std::uint16_t x11ModifierMask(Constants::Modifiers modifiers)
{
    std::uint16_t mask = 0;
    for (const ModifierMapping& mapping : modifierMappings)
        if (modifiers.testFlag(mapping.modifier))
            mask |= mapping.x11;
    return mask;
}

std::optional<X11KeyGrab> toX11KeyGrab(const Constants::Shortcut& shortcut, const KeycodeLookup& lookup)
{
    const auto keysym = x11Keysym(shortcut.key);
    if (!keysym || !lookup)
        return std::nullopt;
    const auto keycode = lookup(*keysym);
    if (!keycode)
        return std::nullopt;
    return X11KeyGrab{*keycode, x11ModifierMask(shortcut.modifiers)};
}

std::optional<X11KeyGrab> toX11KeyGrab(const Constants::Shortcut& shortcut, xcb_connection_t* connection)
{
    if (!connection)
        return std::nullopt;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    if (!symbols)
        return std::nullopt;
    const auto result = toX11KeyGrab(shortcut, [symbols](std::uint32_t keysym) -> std::optional<std::uint8_t> {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        if (!codes)
            return std::nullopt;
        // A keysym may sit on several keys; the list ends with XCB_NO_SYMBOL and belongs to the
        // caller, so the first code is copied out before the list is freed.
        std::optional<std::uint8_t> first;
        if (codes[0] != XCB_NO_SYMBOL)
            first = codes[0];
        std::free(codes);
        return first;
    });
    xcb_key_symbols_free(symbols);
    return result;
}

// X11 matches a key grab against the exact modifier state, so an active Caps Lock or Num Lock
// would keep a plain grab from firing. With Control (0x04), Lock (0x02) and a Num Lock mask of
// 0x10, the four masks are 0x04, 0x06, 0x14 and 0x16. A Num Lock mask of 0 makes the last two
// repeat the first two.
std::array<X11KeyGrab, 4> withLockVariants(const X11KeyGrab& grab, std::uint16_t numLockMask)
{
    const auto with = [&](std::uint16_t extra) { return X11KeyGrab{grab.keycode, std::uint16_t(grab.modifiers | extra)}; };
    return {with(0), with(XCB_MOD_MASK_LOCK), with(numLockMask), with(XCB_MOD_MASK_LOCK | numLockMask)};
}

// X11 fixes no modifier bit for Num Lock, so the keyboard's modifier mapping is searched for a
// keycode that carries its keysym; the result is 0 when none is found or a request fails.
std::uint16_t numLockMask(xcb_connection_t* connection)
{
    if (!connection)
        return 0;
    constexpr std::uint32_t numLockKeysym = 0xff7f;  // XK_Num_Lock
    std::uint16_t mask = 0;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    xcb_keycode_t* numLockCodes = symbols ? xcb_key_symbols_get_keycode(symbols, numLockKeysym) : nullptr;
    xcb_get_modifier_mapping_reply_t* mapping =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (numLockCodes && mapping) {
        // Eight modifiers (Shift, Lock, Control, Mod1..Mod5), each with the
        // same number of keycode slots.
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping);
        const int perModifier = mapping->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8 && !mask; ++modifier)
            for (int slot = 0; slot < perModifier && !mask; ++slot) {
                // Slots lie modifier by modifier: with 4 per modifier, slot 1 of modifier 4 (Mod2)
                // is codes[17], and a match there gives 1 << 4 = 0x10. A code of 0 marks an unused
                // slot.
                const xcb_keycode_t code = codes[modifier * perModifier + slot];
                for (const xcb_keycode_t* n = numLockCodes; code && *n != XCB_NO_SYMBOL; ++n)
                    if (*n == code)
                        mask = std::uint16_t(1u << modifier);
            }
    }
    std::free(mapping);
    std::free(numLockCodes);
    if (symbols)
        xcb_key_symbols_free(symbols);
    return mask;
}

std::optional<X11KeyGrab> toX11KeyGrab(const Constants::Shortcut& shortcut)
{
    // The interface is null when Qt does not run on X11, and then there is no connection to look
    // keycodes up on.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return std::nullopt;
    return toX11KeyGrab(shortcut, x11->connection());
}

}  // namespace KeyMapping
