/*
 * Converts modifier sets between three sets of flags. Each table row ties together the bits for
 * one modifier, so a conversion tests one column and collects another; qtModifiers instead goes
 * through the shortcut flags and KeyMapping.
 */
#include "Hotkeys/KeyModifiers.h"

#include "Platform/KeyMapping.h"

namespace {
struct ModifierRow {
    std::uint32_t member;
    std::uint32_t carbon;
    Constants::Modifier shortcut;
};
// Row order has no effect, since the bits are ORed together. A modifier without a row is lost in
// every conversion.
constexpr ModifierRow modifierTable[] = {
    {KeyModifiers::command, 0x100, Constants::Modifier::command},
    {KeyModifiers::shift, 0x200, Constants::Modifier::shift},
    {KeyModifiers::option, 0x800, Constants::Modifier::option},
    {KeyModifiers::control, 0x1000, Constants::Modifier::control},
};
}  // namespace

std::uint32_t KeyModifiers::carbonFlags() const
{
    // Command with shift, raw value 3, gives 0x100 | 0x200 = 0x300; no modifiers give 0.
    std::uint32_t flags = 0;
    for (const auto& row : modifierTable)
        if (contains(row.member))
            flags |= row.carbon;
    return flags;
}

Constants::Modifiers KeyModifiers::shortcutModifiers() const
{
    Constants::Modifiers flags;
    for (const auto& row : modifierTable)
        if (contains(row.member))
            flags |= row.shortcut;
    return flags;
}

Qt::KeyboardModifiers KeyModifiers::qtModifiers() const
{
    return KeyMapping::qtModifiers(shortcutModifiers());
}

KeyModifiers KeyModifiers::fromShortcutModifiers(Constants::Modifiers flags)
{
    KeyModifiers modifiers;
    for (const auto& row : modifierTable)
        if (flags.testFlag(row.shortcut))
            modifiers.rawValue |= row.member;
    return modifiers;
}
