/*
 * Draws rulers, guides and a pointer read-out over a view, and takes from that view just the mouse
 * events that belong to them. An event filter on the view turns each position into y-up points,
 * then either records the hover point or, after a claimed press, runs a guide drag through
 * mouseDown, mouseDragged and mouseUp. These change the guide lists and the hover point, which
 * painting turns back into y-down coordinates. While it is attached the overlay changes the view's
 * mouse tracking and, during drags, its cursor; the destructor puts both back.
 */
#include "UI/RulerOverlay.h"

#include "Core/LanguageManager.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double t = RulerOverlay::rulerThickness;

// The nearest whole number, halves away from zero.
int nearest(double v)
{
    return int(std::round(v));
}

QFont systemFont(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);  // one design point is one logical pixel
    return font;
}

}  // namespace

RulerOverlay::RulerOverlay(QWidget* contentView, LanguageManager* language)
    : QWidget(contentView)
    , contentView_(contentView)
    , language_(language)
{
    setObjectName(QStringLiteral("RulerOverlay"));
    // The capture keeps its events: this view takes only what it claims,
    // through its watch on the capture's view.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(contentView->rect());
    // Without tracking, Qt sends moves only while a button is held, so the hover point would not
    // follow a free pointer. The old setting is kept for the destructor.
    contentTrackedMouse_ = contentView->hasMouseTracking();
    contentView->setMouseTracking(true);
    contentView->installEventFilter(this);
}

RulerOverlay::~RulerOverlay()
{
    if (contentView_) {
        contentView_->removeEventFilter(this);
        contentView_->setMouseTracking(contentTrackedMouse_);
        restoreCursor();
    }
}

LanguageManager& RulerOverlay::language() const
{
    return language_ ? *language_ : LanguageManager::shared();
}

QPointF RulerOverlay::toViewPoint(QPointF widgetPoint) const
{
    // With a height of 300, a widget y of 20 becomes 280. The same subtraction converts back.
    return {widgetPoint.x(), H() - widgetPoint.y()};
}

// --- Measuring ----------------------------------------------------------------------

QPoint RulerOverlay::measure(QPointF p) const
{
    // At height 300 and 2 pixels per point, the view point (70, 250) gives column (70 - 20) * 2 =
    // 100 and row (300 - 20 - 250) * 2 = 60. Points inside a band come out negative, except within
    // half a pixel of its inner edge, where they round to 0.
    return {nearest((p.x() - t) * pixelsPerPoint_), nearest((H() - t - p.y()) * pixelsPerPoint_)};
}

std::optional<QString> RulerOverlay::getMeasurement(QPointF p) const
{
    const QPoint m = measure(p);
    if (m.x() < 0 || m.y() < 0)
        return std::nullopt;
    return language().string("label_x_axis") + QLatin1Char(' ') + QString::number(m.x()) + QStringLiteral("  ")
           + language().string("label_y_axis") + QLatin1Char(' ') + QString::number(m.y());
}

std::optional<QString> RulerOverlay::currentMeasurementString() const
{
    if (!hoverPoint_)
        return std::nullopt;
    const QPoint m = measure(*hoverPoint_);
    if (m.x() < 0 || m.y() < 0)
        return std::nullopt;
    return language().string("label_x_axis") + QLatin1Char(' ') + QString::number(m.x()) + QStringLiteral(", ")
           + language().string("label_y_axis") + QLatin1Char(' ') + QString::number(m.y());
}

QList<std::pair<double, int>> RulerOverlay::ticks(double length, double pixelsPerPoint)
{
    QList<std::pair<double, int>> result;
    // Ticks stay 50 points apart at any scale and only their labels change: a length of 120 at
    // scale 2 gives (0, 0), (50, 100) and (100, 200). A tick exactly at the end is included, and a
    // negative length gives none.
    for (double d = 0; d <= length; d += 50)
        result.append({d, nearest(d * pixelsPerPoint)});
    return result;
}

bool RulerOverlay::claims(QPointF l) const
{
    // The corner square is claimed as well, although mouseDown starts no new guide there.
    if (l.y() > H() - t || l.x() < t)
        return true;
    for (double x : verticalGuides_)
        if (std::abs(l.x() - x) < 5)
            return true;
    for (double y : horizontalGuides_)
        if (std::abs(l.y() - y) < 5)
            return true;
    return false;
}

// --- Pointer ------------------------------------------------------------------------------

bool RulerOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != contentView_)
        return false;
    // Returning true keeps an event from the view; returning false lets the view handle it as
    // usual.
    switch (event->type()) {
    case QEvent::Resize:
        setGeometry(contentView_->rect());
        return false;
    case QEvent::Leave:
        hoverPoint_.reset();
        update();
        return false;
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF l = toViewPoint(mouse->position());
        // Once a press is taken, all moves go to the drag until the left button is released, even
        // far from the rulers, so the view does not see part of a gesture.
        if (pressTaken_) {
            mouseDragged(l);
            return true;
        }
        // The hover point follows only a pointer with no button down, so it stands still during a
        // drag.
        if (mouse->buttons() == Qt::NoButton) {
            hoverPoint_ = l;
            update();
        }
        return false;
    }
    // Qt sends a double click in place of the second press, so both must be able to start a drag.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF l = toViewPoint(mouse->position());
        if (mouse->button() != Qt::LeftButton || !claims(l))
            return false;
        pressTaken_ = true;
        mouseDown(l);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Releasing another button during a drag passes through to the view and does not end the
        // drag.
        if (mouse->button() != Qt::LeftButton || !pressTaken_)
            return false;
        pressTaken_ = false;
        mouseUp();
        return true;
    }
    default:
        return false;
    }
}

// The bands are tested before the guides, so a press where a guide crosses a band starts a new
// guide instead of picking up the old one. Where two guides cross, the vertical one wins. A new
// guide is only noted here and joins its list on the first move, so a plain click on a band adds
// nothing.
void RulerOverlay::mouseDown(QPointF l)
{
    if (l.y() > H() - t && l.x() > t) {
        draggedGuide_ = NewVertical{};
        setDragCursor(Qt::SizeHorCursor);
        return;
    }
    if (l.x() < t && l.y() < H() - t) {
        draggedGuide_ = NewHorizontal{};
        setDragCursor(Qt::SizeVerCursor);
        return;
    }
    for (int i = 0; i < verticalGuides_.size(); ++i) {
        if (std::abs(l.x() - verticalGuides_[i]) < 4) {
            draggedGuide_ = VerticalGuide{i};
            setDragCursor(Qt::SizeHorCursor);
            return;
        }
    }
    for (int i = 0; i < horizontalGuides_.size(); ++i) {
        if (std::abs(l.y() - horizontalGuides_[i]) < 4) {
            draggedGuide_ = HorizontalGuide{i};
            setDragCursor(Qt::SizeVerCursor);
            return;
        }
    }
}

void RulerOverlay::mouseDragged(QPointF l)
{
    if (!draggedGuide_)
        return;
    // The first move appends the guide and switches the drag to its index, so later moves shift
    // that guide instead of adding more.
    if (std::holds_alternative<NewVertical>(*draggedGuide_)) {
        verticalGuides_.append(l.x());
        draggedGuide_ = VerticalGuide{int(verticalGuides_.size()) - 1};
    } else if (std::holds_alternative<NewHorizontal>(*draggedGuide_)) {
        horizontalGuides_.append(l.y());
        draggedGuide_ = HorizontalGuide{int(horizontalGuides_.size()) - 1};
    } else if (const auto* v = std::get_if<VerticalGuide>(&*draggedGuide_)) {
        if (v->index >= 0 && v->index < verticalGuides_.size()) {
            // A vertical guide comes out of the top band but is deleted in the left one, at x
            // below 20. Removal shifts later indexes, so the drag is dropped at once; v points
            // into draggedGuide_ and must not be used after the reset.
            if (l.x() < t) {
                verticalGuides_.removeAt(v->index);
                draggedGuide_.reset();
                restoreCursor();
            } else {
                verticalGuides_[v->index] = l.x();
            }
        }
    } else if (const auto* h = std::get_if<HorizontalGuide>(&*draggedGuide_)) {
        if (h->index >= 0 && h->index < horizontalGuides_.size()) {
            // At height 300 this deletes a horizontal guide moved above y = 280, into the top
            // band.
            if (l.y() > H() - t) {
                horizontalGuides_.removeAt(h->index);
                draggedGuide_.reset();
                restoreCursor();
            } else {
                horizontalGuides_[h->index] = l.y();
            }
        }
    }
    update();
}

void RulerOverlay::mouseUp()
{
    draggedGuide_.reset();
    restoreCursor();
}

void RulerOverlay::setDragCursor(Qt::CursorShape shape)
{
    // Saved only when nothing is saved yet, so a second call cannot store a drag shape as the
    // view's own cursor.
    if (!savedCursor_)
        savedCursor_ = contentView_->cursor();
    contentView_->setCursor(shape);
}

void RulerOverlay::restoreCursor()
{
    // Deleting a guide already restores the cursor before the release does so again; the second
    // call ends here.
    if (!savedCursor_)
        return;
    contentView_->setCursor(*savedCursor_);
    savedCursor_.reset();
}

// --- Drawing ------------------------------------------------------------------------------

void RulerOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawRulers(painter);
    drawGuidelines(painter);
    if (hoverPoint_ && showsMeasurementTooltip_)
        drawHoverMeasurement(*hoverPoint_, painter);
}

// Painted in Qt's y-down space: a view point (x, y) sits at (x, H - y).
void RulerOverlay::drawRulers(QPainter& painter)
{
    const double W = width(), h = H();
    // The three areas do not overlap, since translucent fills would add up to a darker patch.
    painter.fillRect(QRectF(t, 0, W - t, t), QColor::fromRgbF(0, 0, 0, 0.6f));
    painter.fillRect(QRectF(0, t, t, h - t), QColor::fromRgbF(0, 0, 0, 0.6f));
    painter.fillRect(QRectF(0, 0, t, t), QColor::fromRgbF(0, 0, 0, 0.8f));

    const QFont font = systemFont(9);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // A label's origin is its lower-left corner, as text is set on a baseline box.
    const auto drawLabel = [&](QPointF lowerLeft, int value) {
        const QString text = QString::number(value);
        const QSizeF size = metrics.size(Qt::TextSingleLine, text);
        painter.drawText(QRectF(lowerLeft.x(), lowerLeft.y() - size.height(), size.width() + 1, size.height()),
                         Qt::AlignLeft | Qt::AlignBottom, text);
    };
    for (const auto& [d, label] : ticks(W - t, pixelsPerPoint_)) {
        const double x = t + d;
        painter.drawLine(QPointF(x, 0), QPointF(x, 5));
        drawLabel({x + 2, 18}, label);
    }
    // The left band is only as wide as the top one is high: where a label
    // does not fit across it (three digits already do not in many faces),
    // every label of that band runs along it instead, reading upwards from
    // just below its tick, so no digit spills onto the capture.
    const QList<std::pair<double, int>> leftTicks = ticks(h - t, pixelsPerPoint_);
    const bool along = std::any_of(leftTicks.begin(), leftTicks.end(), [&](const auto& tick) {
        // With a left margin of 2, a label 18 wide needs 20 and exceeds the 19 allowed, which
        // turns the whole band's labels.
        return 2 + metrics.horizontalAdvance(QString::number(tick.second)) > t - 1;
    });
    for (const auto& [d, label] : leftTicks) {
        const double y = t + d;  // y-down: H - (H - t - d)
        painter.drawLine(QPointF(0, y), QPointF(5, y));
        if (!along) {
            drawLabel({2, y + 10}, label);
            continue;
        }
        const QString text = QString::number(label);
        const QSizeF size = metrics.size(Qt::TextSingleLine, text);
        painter.save();
        // After the quarter turn the text runs upwards from this origin. For a tick at y = 70 and
        // a label 15 wide the origin is at 88 and the 16-point box ends at 72, two below the tick.
        // The clamp keeps tall text from starting left of the widget.
        painter.translate(std::max(0.0, (t - size.height()) / 2), y + 2 + size.width() + 1);
        painter.rotate(-90);
        painter.drawText(QRectF(0, 0, size.width() + 1, size.height()), Qt::AlignLeft | Qt::AlignTop, text);
        painter.restore();
    }
}

void RulerOverlay::drawGuidelines(QPainter& painter)
{
    QPen pen(Qt::cyan, 1);
    // Dash lengths count in pen widths, so at width 1 these are 4 on and 2 off.
    pen.setDashPattern({4, 2});
    painter.setPen(pen);
    const double W = width(), h = H();
    for (double x : verticalGuides_)
        painter.drawLine(QPointF(x, 0), QPointF(x, h));
    for (double y : horizontalGuides_)
        painter.drawLine(QPointF(0, h - y), QPointF(W, h - y));
}

void RulerOverlay::drawHoverMeasurement(QPointF p, QPainter& painter)
{
    const double h = H();
    painter.setPen(QPen(QColor::fromRgbF(1, 0, 0, 0.8f), 1, Qt::SolidLine));
    painter.drawLine(QPointF(p.x(), 0), QPointF(p.x(), t));
    painter.drawLine(QPointF(0, h - p.y()), QPointF(t, h - p.y()));

    // Over a band the measurement is negative and there is no text, so the red markers stay but
    // the box is left out.
    const std::optional<QString> text = currentMeasurementString();
    if (!text || !showsMeasurementTooltip_)
        return;
    const QFont font = systemFont(10);
    // The text height sets the box's top, while its bottom stays 20 below the pointer: at height
    // 300, p.y() = 200 and text 12 high, the box runs from 104 to 120, with the pointer at 100.
    const QSizeF size = QFontMetricsF(font).size(Qt::TextSingleLine, *text);
    // Right of the pointer and below it; near an edge it is cut off.
    const QRectF box(p.x() + 10, h - (p.y() - 20) - (size.height() + 4), size.width() + 8, size.height() + 4);
    painter.fillRect(box, QColor::fromRgbF(0, 0, 0, 0.7f));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(box.adjusted(4, 2, 0, -2), Qt::AlignLeft | Qt::AlignBottom, *text);
}
