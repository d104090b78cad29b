/*
 * Creates one X11 grabber on first use and shares it.
 */
#include "Platform/HotkeyGrabber.h"
#include "Platform/X11HotkeyGrabber.h"

HotkeyGrabber& HotkeyGrabber::shared()
{
    static X11HotkeyGrabber* grabber = new X11HotkeyGrabber();  // lives until exit
    return *grabber;
}
