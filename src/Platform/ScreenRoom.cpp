#include "Platform/ScreenRoom.h"

#include "Platform/Desktop.h"
#include "Platform/WindowFrameExtents.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace ScreenRoom {

namespace {

// The screen under the pointer, else the primary screen.
std::optional<DesktopScreen> pointerScreen()
{
    Desktop& desktop = Desktop::shared();
    auto screen = desktop.screenContaining(desktop.pointerLocation());
    return screen ? screen : desktop.primaryScreen();
}

// The frame in the screen's own pixels.
QMarginsF deviceFrame()
{
    const double side = (frameAllowance - titleAllowance) / 2;
    QMarginsF margins(side, titleAllowance, side, side);
    if (const std::optional<QMargins> drawn = WindowFrameExtents::ofNormalWindow())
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
    return devicePixelRatio > 1 ? 1 : 0;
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

QSize available()
{
    const std::optional<DesktopScreen> screen = pointerScreen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize visible(int(screen->visibleFrame.width), int(screen->visibleFrame.height));
    return lessTheFrame(visible, screen->devicePixelRatio);
}

}  // namespace ScreenRoom
