#include "UI/WindowPlacement.h"

#include "Platform/Desktop.h"
#include "Platform/ScreenRoom.h"

#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace WindowPlacement {

namespace {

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
    const QMarginsF around = ScreenRoom::frame(screen.devicePixelRatio);
    frame.x = std::max(visible.x + around.left(), std::min(frame.x, visible.maxX() - around.right() - frame.width));
    // y is the bottom edge: global points run upwards.
    frame.y = std::min(std::max(frame.y, visible.y + around.bottom()), visible.maxY() - around.top() - frame.height);
    return frame;
}

}  // namespace

QSize availableRoom()
{
    return ScreenRoom::available();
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
    const QMarginsF around = ScreenRoom::frame(screen->devicePixelRatio);
    const double lowest = screen->visibleFrame.minY() + around.bottom();
    const double highest = screen->visibleFrame.maxY() - around.top();  // the title bar on the screen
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
