#include "Platform/HotkeyGrabber.h"
#include "Platform/X11HotkeyGrabber.h"

HotkeyGrabber& HotkeyGrabber::shared()
{
    static X11HotkeyGrabber* grabber = new X11HotkeyGrabber();  // lives until exit
    return *grabber;
}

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
