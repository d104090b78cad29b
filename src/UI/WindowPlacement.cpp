#include "UI/WindowPlacement.h"

#include "Platform/Desktop.h"

#include <QLayout>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace WindowPlacement {

namespace {

// Title bar and borders the window manager adds around the window.
constexpr int frameAllowance = 40;

std::optional<QSize> visibleAreaForTesting;

std::optional<DesktopScreen> pointerScreen()
{
    Desktop& desktop = Desktop::shared();
    auto screen = desktop.screenContaining(desktop.pointerLocation());
    return screen ? screen : desktop.primaryScreen();
}

}  // namespace

void setVisibleAreaForTesting(std::optional<QSize> visible)
{
    visibleAreaForTesting = visible;
}

QSize availableRoom()
{
    if (visibleAreaForTesting)
        return *visibleAreaForTesting - QSize(frameAllowance, frameAllowance);
    const auto screen = pointerScreen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return QSize(int(screen->visibleFrame.width) - frameAllowance, int(screen->visibleFrame.height) - frameAllowance);
}

void centreOnPointerScreen(QWidget* window, QSize preferred)
{
    const QSize room = availableRoom();
    const QSize size(std::min(preferred.width(), room.width()), std::min(preferred.height(), room.height()));
    window->resize(size);
    const auto screen = pointerScreen();
    if (!screen)
        return;
    const GlobalRect visible = screen->visibleFrame;
    Desktop::shared().setFrame(window, GlobalRect(visible.midX() - size.width() / 2.0,
                                                  visible.midY() - size.height() / 2.0, size.width(), size.height()));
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
    // A scroll bar, once shown (the window is laid out at other sizes before
    // this one), stays while the content, narrowed by the bar, is taller than
    // the view: the content is measured at that narrower width.
    const int narrowed = width - window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window);
    const int contentHeight = std::max(heightForWidth(content, narrowed), content->minimumSizeHint().height());
    const int footerHeight = footer ? std::max(heightForWidth(footer, width), footer->minimumSizeHint().height()) : 0;
    return contentHeight + footerHeight;
}

void fitWithFooter(QWidget* window, QWidget* content, QWidget* footer, int width, int minimumHeight)
{
    centreOnPointerScreen(window, QSize(width, std::max(minimumHeight, neededHeight(window, content, footer, width))));
}

}  // namespace WindowPlacement
