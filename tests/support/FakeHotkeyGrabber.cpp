/*
 * Records grabs that are not refused; an id may be recorded twice, and ungrab() removes all its
 * entries.
 */
#include "support/FakeHotkeyGrabber.h"

bool FakeHotkeyGrabber::grab(std::uint32_t id, QKeyCombination combination)
{
    if (refused_.contains(combination))
        return false;
    grabs_.append({id, combination});
    return true;
}

void FakeHotkeyGrabber::ungrab(std::uint32_t id)
{
    grabs_.removeIf([id](const auto& entry) { return entry.first == id; });
}
