/*
 * Turns a hotkey into text and into Qt's key combination. The key's display name is what
 * KeyMapping looks up, and nativeText formats the resulting combination.
 */
#include "Hotkeys/Hotkey.h"

#include "Platform/KeyMapping.h"

#include <QKeySequence>

QString Hotkey::description() const
{
    // The row order sets the symbol order, whatever the bit values are.
    static const struct { std::uint32_t member; const char16_t* symbol; } order[] = {
        {KeyModifiers::control, u"\u2303"},
        {KeyModifiers::option, u"\u2325"},
        {KeyModifiers::shift, u"\u21E7"},
        {KeyModifiers::command, u"\u2318"},
    };
    QString text;
    for (const auto& entry : order)
        if (modifiers.contains(entry.member))
            text += QString::fromUtf16(entry.symbol);
    return text + KeyCodes::displayName(key);
}

QKeyCombination Hotkey::keyCombination() const
{
    // A name without a mapping becomes Key_unknown.
    const Qt::Key qtKey = KeyMapping::qtKey(KeyCodes::displayName(key)).value_or(Qt::Key_unknown);
    return QKeyCombination(modifiers.qtModifiers(), qtKey);
}

QString Hotkey::nativeText() const
{
    return QKeySequence(keyCombination()).toString(QKeySequence::NativeText);
}
