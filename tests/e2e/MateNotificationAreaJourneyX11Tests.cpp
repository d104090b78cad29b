// Pelloquin's tray icon in mate-panel's own Notification Area: a left click
// asks the item for its menu with a made-up position (0, 25), a right click
// draws the exported menu, with neither key texts nor pictures (it shows
// none for any program).
#include "support/PanelJourney.h"

TEST_F(PanelJourney, OnMatePanelsNotificationArea)
{
    takeJourney(RealPanel::Host::mateNotificationArea, {.button = 3, .keys = false, .pictures = false});
}
