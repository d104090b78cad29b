#include "Platform/CoveringFrame.h"

#include "Platform/Desktop.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

QRectF CoveringFrame::apply(const Desktop& desktop, QWidget* window, const GlobalRect& frame)
{
    const QRectF wanted = desktop.toQt(frame);
    // Edges within a thousandth of a point of a whole point are on it: the
    // arithmetic that produced them leaves such crumbs.
    constexpr double crumb = 1e-3;
    const int left = int(std::floor(wanted.left() + crumb));
    const int top = int(std::floor(wanted.top() + crumb));
    const int right = std::max(left + 1, int(std::ceil(wanted.right() - crumb)));
    const int bottom = std::max(top + 1, int(std::ceil(wanted.bottom() - crumb)));
    const QRect covering(left, top, right - left, bottom - top);
    if (window) {
        const int m = Desktop::shadowMargin(window);
        window->setGeometry(covering.marginsAdded(QMargins(m, m, m, m)));
    }
    return wanted.translated(-QPointF(covering.topLeft()));
}
