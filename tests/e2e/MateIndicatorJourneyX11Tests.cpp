// Pelloquin's tray icon on mate-panel with the Ayatana indicator applet,
// which draws an item only by its icon's name and shows its menu on a click,
// without key texts (it shows none for any program).
#include "support/PanelJourney.h"

TEST_F(PanelJourney, OnMatePanelWithTheAyatanaIndicator)
{
    takeJourney(RealPanel::Host::mateIndicator, {.button = 1, .keys = false});
}

TEST_F(PanelJourney, OnMatePanelWithTheAyatanaIndicatorTheMenuIsTheSameWithPelloquinAtTwiceTheSize)
{
    compareMenusAtOurTwoScales(RealPanel::Host::mateIndicator, 1);
}
