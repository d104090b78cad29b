#include "UI/DisplaySampling.h"

#include <algorithm>
#include <cmath>

namespace DisplaySampling {

std::optional<DesktopScreen> displayContext(const Desktop& desktop, GlobalPoint point)
{
    std::optional<DesktopScreen> screen = desktop.screenContaining(point);
    if (!screen || screen->displayID == 0)
        return std::nullopt;
    return screen;
}

QSizeF displayPixelSize(const DesktopScreen& screen)
{
    return {screen.frame.width, screen.frame.height};
}

QPointF pixelPointOnDisplay(GlobalPoint point, const DesktopScreen& screen)
{
    const QSizeF size = displayPixelSize(screen);
    const double pw = size.width(), ph = size.height();
    const GlobalRect& f = screen.frame;
    const double lastX = std::max(pw - 1, 0.0), lastY = std::max(ph - 1, 0.0);
    if (!(f.width > 0 && f.height > 0 && pw > 0 && ph > 0))
        return {lastX / 2, lastY / 2};
    // The centre of the pixel the pointer covers. Spreading the frame over
    // the pixel indices instead (x / width * (pixels - 1)) drifts by up to a
    // pixel towards the display's origin, so the picker would read the
    // neighbour of the pointed pixel over most of the display.
    // Measured from the top-left corner in units, with a hair of slack so a
    // pointer exactly on a pixel's edge never falls back by rounding.
    const double x = std::clamp((point.x - f.minX()) * (pw / f.width), 0.0, pw);
    const double y = std::clamp((f.maxY() - point.y) * (ph / f.height), 0.0, ph);
    const double column = std::min(std::floor(x + 1e-6), lastX);
    const double row = std::min(std::floor(y + 1e-6), lastY);
    return {column + 0.5, row + 0.5};
}

QRect clampedDisplayRect(const QRectF& rect, const DesktopScreen& screen)
{
    const QSizeF size = displayPixelSize(screen);
    const QRectF cut = rect.intersected(QRectF(QPointF(0, 0), size));
    if (cut.isEmpty())
        return {};
    const int left = int(std::floor(cut.left())), top = int(std::floor(cut.top()));
    const int right = int(std::ceil(cut.right())), bottom = int(std::ceil(cut.bottom()));
    return QRect(left, top, right - left, bottom - top);
}

QRectF loupeSampleRect(QPointF p, double magnification, double devicePixelRatio)
{
    const double scale = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const double side = 200.0 / magnification / scale;
    return {p.x() - side / 2, p.y() - side / 2, side, side};
}

QRectF pickerSampleRect(QPointF p)
{
    return {p.x() - 4, p.y() - 4, 8, 8};
}

QRectF colorSampleRect(QPointF p)
{
    return {p.x() - 1.5, p.y() - 1.5, 3, 3};
}

GlobalPoint loupeCenter(GlobalPoint m, QSizeF panel, const std::optional<GlobalRect>& visibleFrame)
{
    if (!visibleFrame)
        return {m.x + 120, m.y - 120};
    const GlobalRect& vf = *visibleFrame;
    const double w = panel.width(), h = panel.height();
    double x = m.x + 120;
    if (vf.maxX() < x + w / 2)
        x = m.x - 120 - w;
    if (x - w / 2 < vf.minX())
        x = vf.minX() + w / 2;
    double y = m.y - 120;
    if (y - h / 2 < vf.minY())
        y = m.y + 120;
    if (y + h / 2 > vf.maxY())
        y = vf.maxY() - h / 2;
    // Never under the pointer, with room to spare: the pointer must keep
    // reading the display, not the loupe.
    const GlobalRect grown(x - w / 2 - 24, y - h / 2 - 24, w + 48, h + 48);
    if (grown.contains(m)) {
        const double below = m.y - (h / 2 + 24);
        y = below - h / 2 >= vf.minY() ? below : m.y + h / 2 + 24;
        y = std::max(y, vf.minY() + h / 2);
        y = std::min(y, vf.maxY() - h / 2);
    }
    return {x, y};
}

GlobalRect hudFrame(GlobalPoint m, QSizeF size, const std::optional<GlobalRect>& loupe, const GlobalRect& screenFrame,
                    const GlobalRect& visibleFrame)
{
    const double w = size.width(), h = size.height();
    if (!loupe)
        return {m.x + 20, m.y - h - 20, w, h};
    const GlobalRect& l = *loupe;
    const double y = l.midY() - h / 2;
    double x = screenFrame.midX() < m.x ? l.minX() - w - 4 : l.maxX() + 4;
    if (x + w > visibleFrame.maxX())
        x = l.minX() - w - 4;
    if (x < visibleFrame.minX())
        x = visibleFrame.minX() + 4;
    return {x, y, w, h};
}

}  // namespace DisplaySampling
