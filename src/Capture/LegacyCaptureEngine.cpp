#include "Capture/LegacyCaptureEngine.h"

#include "Platform/Desktop.h"

DisplayID LegacyCaptureEngine::displayID(QPointF point, const Desktop& desktop)
{
    const std::optional<DesktopScreen> primary = desktop.primaryScreen();
    DisplayID answer = primary ? primary->displayID : 0;
    const GlobalPoint global = desktop.fromDisplaySpace(point);
    for (const DesktopScreen& screen : desktop.screens()) {
        if (screen.frame.contains(global))
            return screen.displayID;
    }
    return answer;
}

DisplayID LegacyCaptureEngine::displayID(QPointF point)
{
    return displayID(point, Desktop::shared());
}
