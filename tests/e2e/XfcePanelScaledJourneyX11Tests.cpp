// Pelloquin at twice the size beside xfce4-panel at its own: the panel draws
// the menu's pictures from what the item sends, so they must not follow our
// scale. A program of its own, since xfce's settings daemon outlives a
// panel on its desktop and would refuse the next one.
#include "support/PanelJourney.h"

TEST_F(PanelJourney, OnXfcePanelTheMenuIsTheSameWithPelloquinAtTwiceTheSize)
{
    compareMenusAtOurTwoScales(RealPanel::Host::xfcePanel, 1);
}
