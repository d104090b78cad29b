// Pelloquin's tray icon on xfce4-panel 4.18, whose status tray draws the
// item's menu itself (through libdbusmenu) on either button and sends the
// clicks as one EventGroup call.
#include "support/PanelJourney.h"

TEST_F(PanelJourney, OnXfcePanel)
{
    takeJourney(RealPanel::Host::xfcePanel, {.button = 1});
}
