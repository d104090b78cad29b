#pragma once

#include "Hotkeys/Hotkey.h"

// A hotkey the desktop refused, usually because another program holds it.
struct HotkeyError {
    enum class Kind { registrationFailed };
    Kind kind = Kind::registrationFailed;
    Hotkey hotkey;

    static HotkeyError registrationFailed(const Hotkey& hotkey) { return {Kind::registrationFailed, hotkey}; }

    // A fixed English text: it is written to the log, the user sees the
    // localised conflict alert instead.
    QString errorDescription() const
    {
        return QStringLiteral("Failed to register hotkey: ") + hotkey.description()
            + QStringLiteral(". It may conflict with another application.");
    }
};
