// Pelloquin's tray icon on lxqt-panel, a Qt panel: a left click asks the
// item to show its own menu, a right click draws the exported menu with
// Qt's menu importer, which reads key names as Qt writes them.
#include "support/PanelJourney.h"

TEST_F(PanelJourney, OnLxqtPanel)
{
    takeJourney(RealPanel::Host::lxqtPanel, {.button = 3});
}

TEST_F(PanelJourney, OnLxqtPanelTheMenuIsTheSameWithPelloquinAtTwiceTheSize)
{
    compareMenusAtOurTwoScales(RealPanel::Host::lxqtPanel, 3);
}
