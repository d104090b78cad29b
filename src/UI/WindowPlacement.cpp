#include "UI/WindowPlacement.h"

#include "Platform/Desktop.h"

#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace WindowPlacement {

namespace {

// Title bar and borders the window manager adds around the window, in the
// screen's own pixels: window managers draw their frames unscaled, whatever
// scale the program's contents are drawn at, so at 2x the frame takes half
// as many of our logical pixels.
constexpr double frameAllowance = 40;
// The part of it above the window: the title bar, by which the user moves it.
constexpr double titleAllowance = 30;

std::optional<QSize> visibleAreaForTesting;
double devicePixelRatioForTesting = 1.0;

std::optional<DesktopScreen> pointerScreen()
{
    Desktop& desktop = Desktop::shared();
    auto screen = desktop.screenContaining(desktop.pointerLocation());
    return screen ? screen : desktop.primaryScreen();
}

// `frame` moved as little as it takes to lie inside the screen's free area
// with room for its title bar above it. Where it cannot, the title bar stays
// on the screen first of all, since the user moves the window by it.
GlobalRect insideVisibleArea(GlobalRect frame, const DesktopScreen& screen)
{
    const GlobalRect visible = screen.visibleFrame;
    const double scale = std::max(1.0, screen.devicePixelRatio);
    const double title = titleAllowance / scale;
    const double border = (frameAllowance - titleAllowance) / 2 / scale;  // each side and the bottom
    frame.x = std::max(visible.x + border, std::min(frame.x, visible.maxX() - border - frame.width));
    // y is the bottom edge: global points run upwards.
    frame.y = std::min(std::max(frame.y, visible.y + border), visible.maxY() - title - frame.height);
    return frame;
}

}  // namespace

void setVisibleAreaForTesting(std::optional<QSize> visible, double devicePixelRatio)
{
    visibleAreaForTesting = visible;
    devicePixelRatioForTesting = devicePixelRatio;
}

QSize availableRoom()
{
    if (visibleAreaForTesting) {
        const int frame = int(std::ceil(frameAllowance / devicePixelRatioForTesting));
        return *visibleAreaForTesting - QSize(frame, frame);
    }
    const auto screen = pointerScreen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const int frame = int(std::ceil(frameAllowance / std::max(1.0, screen->devicePixelRatio)));
    return QSize(int(screen->visibleFrame.width) - frame, int(screen->visibleFrame.height) - frame);
}

void centreOnPointerScreen(QWidget* window, QSize preferred)
{
    window->resize(preferred.boundedTo(availableRoom()));
    centreWholeOnPointerScreen(window);
}

void centreWholeOnPointerScreen(QWidget* window)
{
    const auto screen = pointerScreen();
    if (!screen)
        return;
    const QSize size = window->size();
    const GlobalRect visible = screen->visibleFrame;
    const GlobalRect centred(visible.midX() - size.width() / 2.0, visible.midY() - size.height() / 2.0, size.width(),
                             size.height());
    Desktop::shared().setFrame(window, insideVisibleArea(centred, *screen));
}

void keepGrowthOnScreen(QWidget* window, int previousHeight)
{
    Desktop& desktop = Desktop::shared();
    GlobalRect frame = desktop.frame(window);
    auto screen = desktop.screenContaining(frame.center());
    if (!screen)
        screen = pointerScreen();
    if (!screen)
        return;
    // y is the bottom edge and maxY() the top, which a resize keeps: global
    // points run upwards.
    const double scale = std::max(1.0, screen->devicePixelRatio);
    const double lowest = screen->visibleFrame.minY() + (frameAllowance - titleAllowance) / 2 / scale;
    const double highest = screen->visibleFrame.maxY() - titleAllowance / scale;  // the title bar on the screen
    const double pastBefore = std::max(0.0, lowest - (frame.maxY() - previousHeight));
    const double pastNow = std::max(0.0, lowest - frame.y);
    const double rise = std::min(pastNow - pastBefore, highest - frame.maxY());
    if (rise <= 0)
        return;
    frame.y += rise;
    desktop.setFrame(window, frame);
}

int heightForWidth(QWidget* content, int width)
{
    if (QLayout* layout = content->layout()) {
        layout->activate();
        if (layout->hasHeightForWidth())
            return layout->totalHeightForWidth(width);
        return layout->totalSizeHint().height();
    }
    return content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
}

QScrollArea* scrollingContainer(QWidget* content, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    // The content keeps the window's own background.
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return area;
}

void layOutWithFooter(QWidget* window, QWidget* content, QWidget* footer)
{
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(scrollingContainer(content, window), 1);
    if (footer)
        outer->addWidget(footer);
}

int neededHeight(QWidget* window, QWidget* content, QWidget* footer, int width)
{
    // Fonts and margins come with the style's polish: measured before it, a
    // label in a larger font wraps onto lines the estimate never counted.
    window->ensurePolished();
    content->ensurePolished();
    if (footer)
        footer->ensurePolished();
    // The scroll area scrolls as soon as the content's minimum height is more
    // than it shows, and a wrapped label's minimum assumes a narrow column.
    const int contentHeight = std::max(heightForWidth(content, width), content->minimumSizeHint().height());
    const int footerHeight = footer ? std::max(heightForWidth(footer, width), footer->minimumSizeHint().height()) : 0;
    return contentHeight + footerHeight;
}

void fitWithFooter(QWidget* window, QWidget* content, QWidget* footer, int width, int minimumHeight)
{
    const int needed = neededHeight(window, content, footer, width);
    // Where the window shows its content whole, it never shows a scroll bar:
    // one shown while the window was laid out at another size stays as long
    // as the content, narrowed by it, wraps onto more lines than the view
    // holds, with nothing to scroll and an empty band below the content.
    if (auto* area = qobject_cast<QScrollArea*>(content->parentWidget() ? content->parentWidget()->parentWidget() : nullptr))
        area->setVerticalScrollBarPolicy(needed <= availableRoom().height() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    centreOnPointerScreen(window, QSize(width, std::max(minimumHeight, needed)));
}

}  // namespace WindowPlacement
