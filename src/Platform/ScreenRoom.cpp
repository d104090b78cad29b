#include "Platform/ScreenRoom.h"

#include "Platform/Desktop.h"
#include "Platform/WindowFrameExtents.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace ScreenRoom {

namespace {

class DesktopSource : public Source {
public:
    std::optional<Screen> screen() const override
    {
        Desktop& desktop = Desktop::shared();
        auto screen = desktop.screenContaining(desktop.pointerLocation());
        if (!screen)
            screen = desktop.primaryScreen();
        if (!screen)
            return std::nullopt;
        return Screen{QSize(int(screen->visibleFrame.width), int(screen->visibleFrame.height)), screen->devicePixelRatio};
    }
    std::optional<QMargins> drawnFrame() const override { return WindowFrameExtents::ofNormalWindow(); }
    bool inWholeLogicalPixels() const override { return true; }
};

const Source* chosenSource = nullptr;

const Source& source()
{
    static const DesktopSource desktop;
    return chosenSource ? *chosenSource : desktop;
}

// The frame in the screen's own pixels.
QMarginsF deviceFrame()
{
    const double side = (frameAllowance - titleAllowance) / 2;
    QMarginsF margins(side, titleAllowance, side, side);
    if (const std::optional<QMargins> drawn = source().drawnFrame())
        margins = QMarginsF(std::max(margins.left(), double(drawn->left())), std::max(margins.top(), double(drawn->top())),
                            std::max(margins.right(), double(drawn->right())),
                            std::max(margins.bottom(), double(drawn->bottom())));
    return margins;
}

// Qt gives a screen's free area in whole logical pixels: at 2x a work area
// an odd number of pixels high reads half a pixel higher than it is, which a
// window sized to it overruns by a pixel.
double roundingPad(double devicePixelRatio)
{
    return source().inWholeLogicalPixels() && devicePixelRatio > 1 ? 1 : 0;
}

QSize lessTheFrame(QSize visible, double devicePixelRatio)
{
    // Across, the allowance stands for the borders and a margin beside them.
    const QMarginsF frame = deviceFrame();
    const double scale = std::max(1.0, devicePixelRatio);
    const double across = std::max(frameAllowance, frame.left() + frame.right()) / scale + roundingPad(devicePixelRatio);
    const double down = std::max(frameAllowance, frame.top() + frame.bottom()) / scale + roundingPad(devicePixelRatio);
    return visible - QSize(int(std::ceil(across)), int(std::ceil(down)));
}

}  // namespace

QMarginsF frame(double devicePixelRatio)
{
    const double pad = roundingPad(devicePixelRatio);
    return deviceFrame() / std::max(1.0, devicePixelRatio) + QMarginsF(0, 0, pad, pad);
}

void useSource(const Source* replacement)
{
    chosenSource = replacement;
}

QSize available()
{
    const std::optional<Screen> screen = source().screen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return lessTheFrame(screen->visible, screen->devicePixelRatio);
}

}  // namespace ScreenRoom
