/*
 * Turns mouse and Escape input on one display into delegate calls, and paints the dimmed screen
 * with the selection left clear. The mouse handlers pass on points but leave the rectangle alone:
 * here it changes only in showSelection and reset, and painting reads it. A press starts the
 * outline's animation timer; a release, Escape or reset stops it.
 */
#include "Capture/SelectionView.h"

#include "Capture/SelectionViewDelegate.h"
#include "Platform/Desktop.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <cstdio>

namespace {
const QColor kDimming(0, 0, 0, 51);  // black at alpha 0.2
constexpr int kMarchIntervalMs = 100;
constexpr double kHandleDiameter = 8;
// Reaches past the outline by the handles' radius and antialiasing.
constexpr int kOutlineReach = 6;
}  // namespace

SelectionView::SelectionView(const GlobalRect& screenFrame, const Desktop& desktop, QWidget* parent)
    : QWidget(parent)
    , desktop_(desktop)
    , screenFrame_(screenFrame)
{
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

SelectionView::~SelectionView()
{
    std::fputs("[DebugLogger] SelectionView deinit\n", stdout);
}

QColor SelectionView::dimming()
{
    return kDimming;
}

QRectF SelectionView::selectionInView() const
{
    // Global y grows upwards and view y downwards, so the top edge comes from maxY. In a frame
    // spanning y 0 to 1080, a selection from 100 to 300 starts at view y 780 and is 200 high.
    const GlobalRect& s = selectionRect_;
    return QRectF(s.minX() - screenFrame_.minX(), screenFrame_.maxY() - s.maxY(), std::abs(s.width),
                  std::abs(s.height));
}

// Readies the view for reuse: with the delegate gone, late input reaches nobody, and clearing the
// backdrop drops this view's hold on the image.
void SelectionView::reset()
{
    stopMarchingAnts();
    isSelecting_ = false;
    delegate_ = nullptr;
    selectionRect_ = GlobalRect();
    backdrop_ = QImage();
}

// A ring around the edge, without the interior, which a dash step leaves unchanged. A 100 by 50
// selection gives a 112 by 62 outer box with an 88 by 38 hole; at 12 or less in either direction
// no hole would remain.
QRegion SelectionView::outlineRegion(const QRectF& selection) const
{
    const QRect aligned = selection.toAlignedRect();
    const QRegion outer(aligned.adjusted(-kOutlineReach, -kOutlineReach, kOutlineReach, kOutlineReach));
    if (aligned.width() <= 2 * kOutlineReach || aligned.height() <= 2 * kOutlineReach)
        return outer;
    return outer.subtracted(QRegion(aligned.adjusted(kOutlineReach, kOutlineReach, -kOutlineReach, -kOutlineReach)));
}

void SelectionView::showSelection(const GlobalRect& selection, bool now)
{
    const bool hadSelection = selectionRect_.width > 0 && selectionRect_.height > 0;
    const QRectF before = selectionInView();
    selectionRect_ = selection;
    const bool hasSelection = selectionRect_.width > 0 && selectionRect_.height > 0;
    const QRectF after = selectionInView();

    QRegion changed;
    if (hadSelection && hasSelection) {
        // Only pixels that moved into or out of the selection change their dimming; both rings are
        // added to erase the old outline and draw the new one.
        changed = QRegion(before.toAlignedRect()).xored(QRegion(after.toAlignedRect()));
        changed += outlineRegion(before);
        changed += outlineRegion(after);
    } else if (hadSelection) {
        changed = outlineRegion(before) + QRegion(before.toAlignedRect());
    } else if (hasSelection) {
        changed = outlineRegion(after) + QRegion(after.toAlignedRect());
    }
    changed &= QRegion(rect());
    if (changed.isEmpty())
        return;
    // repaint() paints before returning; update() waits for the event loop and merges with other
    // requests.
    if (now)
        repaint(changed);
    else
        update(changed);
}

void SelectionView::startMarchingAnts()
{
    // A second start would otherwise leave the earlier timer running.
    stopMarchingAnts();
    marchTimer_ = new QTimer(this);
    marchTimer_->setInterval(kMarchIntervalMs);
    connect(marchTimer_, &QTimer::timeout, this, [this] {
        // The dash pattern is 8 long, so the picture repeats after 8 ticks, or 800 ms.
        lineDashPhase_ -= 1;
        if (selectionRect_.width > 0 && selectionRect_.height > 0)
            update(outlineRegion(selectionInView()));
    });
    marchTimer_->start();
}

void SelectionView::stopMarchingAnts()
{
    if (marchTimer_) {
        marchTimer_->stop();
        marchTimer_->deleteLater();
        marchTimer_ = nullptr;
    }
    lineDashPhase_ = 0;
    if (selectionRect_.width > 0 && selectionRect_.height > 0)
        update(outlineRegion(selectionInView()));
}

void SelectionView::paintEvent(QPaintEvent*)
{
    // Only the changed area is repainted: the painter clips to it, so every
    // step below costs what that area holds, not the whole display.
    QPainter painter(this);
    const QRectF bounds = rect();
    const bool hasSelection = selectionRect_.width > 0 && selectionRect_.height > 0;
    const QRectF s = hasSelection ? selectionInView() : QRectF();

    if (!backdrop_.isNull())
        painter.drawImage(bounds, backdrop_);
    else if (testAttribute(Qt::WA_OpaquePaintEvent))
        painter.fillRect(bounds, palette().window());
    if (!hasSelection) {
        painter.fillRect(bounds, kDimming);
        return;
    }
    // Four bands that don't overlap, since dimming twice would darken the overlap. In a 1000 by
    // 800 view with a 300 by 150 selection at (100, 200) they measure 1000x200, 1000x450, 100x150
    // and 600x150.
    painter.fillRect(QRectF(bounds.left(), bounds.top(), bounds.width(), s.top() - bounds.top()), kDimming);
    painter.fillRect(QRectF(bounds.left(), s.bottom(), bounds.width(), bounds.bottom() - s.bottom()), kDimming);
    painter.fillRect(QRectF(bounds.left(), s.top(), s.left() - bounds.left(), s.height()), kDimming);
    painter.fillRect(QRectF(s.right(), s.top(), bounds.right() - s.right(), s.height()), kDimming);

    const QRectF outline = s.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(Qt::NoBrush);
    // Solid black lies under the white dashes and shows in their gaps, so the outline stands out
    // on light and dark content.
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(outline);
    QPen dash(Qt::white, 1);
    dash.setDashPattern({4, 4});
    dash.setDashOffset(lineDashPhase_);
    painter.setPen(dash);
    painter.drawRect(outline);

    drawCornerHandles(painter, s);
}

void SelectionView::drawCornerHandles(QPainter& painter, const QRectF& rect) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const double radius = kHandleDiameter / 2;
    for (const QPointF& corner : {rect.bottomLeft(), rect.bottomRight(), rect.topLeft(), rect.topRight()})
        painter.drawEllipse(corner, radius, radius);
}

GlobalPoint SelectionView::globalPoint(const QMouseEvent* event) const
{
    return desktop_.fromQt(event->globalPosition());
}

void SelectionView::mousePressEvent(QMouseEvent* event)
{
    isSelecting_ = true;
    startMarchingAnts();
    if (delegate_)
        delegate_->selectionDidStart(globalPoint(event), this);
}

void SelectionView::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking also sends moves with no button held; those are ignored.
    if (isSelecting_ && delegate_)
        delegate_->selectionDidChange(globalPoint(event), this);
}

void SelectionView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isSelecting_)
        return;
    // Settled before the delegate is told, so nothing here touches the view's state after that
    // call.
    isSelecting_ = false;
    stopMarchingAnts();
    if (delegate_)
        delegate_->selectionDidEnd(globalPoint(event), this);
}

void SelectionView::keyPressEvent(QKeyEvent* event)
{
    event->accept();  // no other key travels on from here
    if (event->key() != Qt::Key_Escape)
        return;
    stopMarchingAnts();
    if (delegate_)
        delegate_->selectionDidCancel();
}
