#include "Overlay/OverlayContentView.h"

#include "Annotation/ToolType.h"
#include "Core/DebugLogger.h"
#include "Overlay/OverlayContentViewDelegate.h"
#include "Overlay/OverlayToolState.h"
#include "Overlay/OverlayWindow.h"
#include "Overlay/OverlayWindowDelegate.h"
#include "Platform/Layer.h"

#include <QContextMenuEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
// How dark the thin edge line of a capture is, without a compositor's shadow.
constexpr int kEdgeAlpha = 110;
}  // namespace

OverlayContentView::OverlayContentView(QWidget* parent) : QWidget(parent), layer_(std::make_shared<Layer>())
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void OverlayContentView::setImage(const QImage& image, QSizeF pointSize)
{
    image_ = image;
    imagePointSize_ = pointSize;
    // The capture covers the whole view (the corners of an opaque window are
    // filled, those of a translucent one are cleared by the backing store):
    // nothing under it needs painting first, unless the window's shadow does.
    setAttribute(Qt::WA_OpaquePaintEvent, !image_.isNull() && !shadowBeneath_);
    update();
}

void OverlayContentView::setShadowBeneath(bool beneath)
{
    if (shadowBeneath_ == beneath)
        return;
    shadowBeneath_ = beneath;
    setAttribute(Qt::WA_OpaquePaintEvent, !image_.isNull() && !shadowBeneath_);
    update();
}

void OverlayContentView::setContentRect(const QRectF& rect)
{
    if (contentRect_ == rect)
        return;
    contentRect_ = rect;
    update();
}

void OverlayContentView::setBorder(QColor color, double width)
{
    borderColor_ = color;
    borderWidth_ = width;
    update();
}

void OverlayContentView::setEdgeCue(EdgeCue cue)
{
    if (edgeCue_ == cue)
        return;
    edgeCue_ = cue;
    update();
}

QPointF OverlayContentView::toViewPoint(QPointF widgetPoint) const
{
    return {widgetPoint.x(), height() - widgetPoint.y()};
}

QPointF OverlayContentView::toWidgetPoint(QPointF viewPoint) const
{
    return {viewPoint.x(), height() - viewPoint.y()};
}

OverlayWindow* OverlayContentView::overlay() const
{
    return dynamic_cast<OverlayWindow*>(window());
}

void OverlayContentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    QPainterPath outline;
    outline.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
    if (cornerRadius_ > 0 && window()->testAttribute(Qt::WA_OpaquePaintEvent)) {
        // An opaque window gets no background fill; the smoothed rounded edge
        // still blends with the window colour, so lay it under the corners.
        const QColor ground = palette().color(QPalette::Window);
        const double side = cornerRadius_ + 1;
        for (const QPointF corner : {bounds.topLeft(), bounds.topRight() - QPointF(side, 0),
                                     bounds.bottomLeft() - QPointF(0, side), bounds.bottomRight() - QPointF(side, side)})
            painter.fillRect(QRectF(corner, QSizeF(side, side)), ground);
    }
    if (cornerRadius_ > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(outline);
    }
    if (!image_.isNull()) {
        const QRectF content = contentRect_.isEmpty() ? bounds : contentRect_;
        if (content != bounds && !shadowBeneath_) {
            // The device pixels of the window beyond the capture are its
            // edge: the colour of the edge line over the window's ground.
            const QColor ground = palette().color(QPalette::Window);
            const double keep = 1.0 - kEdgeAlpha / 255.0;
            painter.fillRect(bounds, QColor(int(ground.red() * keep), int(ground.green() * keep), int(ground.blue() * keep)));
        }
        // The window's size carries the zoom: scale the one image at paint time
        // instead of keeping scaled copies. A 1:1 draw needs no filtering.
        const bool exact = qFuzzyCompare(content.width() * devicePixelRatioF(), double(image_.width()))
            && qFuzzyCompare(content.height() * devicePixelRatioF(), double(image_.height()));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, !exact);
        painter.drawImage(content, image_);
    }
    layer_->renderInView(painter, bounds.height());
    if (borderWidth_ > 0 && borderColor_.isValid()) {
        painter.setClipping(false);
        QPen pen(borderColor_, borderWidth_);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const double inset = borderWidth_ / 2.0;
        painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), cornerRadius_, cornerRadius_);
    }
    paintEdgeCue(painter);
}

void OverlayContentView::paintEdgeCue(QPainter& painter) const
{
    if (edgeCue_ == EdgeCue::none)
        return;
    painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const double width = edgeCue_ == EdgeCue::ghostDashes ? 3 : 1;
    const QRectF edge = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    const double radius = std::max(0.0, cornerRadius_ - width / 2);
    if (edgeCue_ == EdgeCue::shadowLine) {
        painter.setPen(QPen(QColor(0, 0, 0, kEdgeAlpha), width));
        painter.drawRoundedRect(edge, radius, radius);
        return;
    }
    // Dark under light dashes: seen on a light capture and on a dark one.
    painter.setPen(QPen(QColor(20, 20, 20), width));
    painter.drawRoundedRect(edge, radius, radius);
    QPen dashes(Qt::white, width, Qt::CustomDashLine, Qt::FlatCap);
    dashes.setDashPattern({3, 2});
    painter.setPen(dashes);
    painter.drawRoundedRect(edge, radius, radius);
}

void OverlayContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layer_->setFrame(QRectF(0, 0, width(), height()));
    if (delegate_)
        delegate_->overlayViewDidLayout(this);
}

QCursor OverlayContentView::cursorFor(std::optional<ToolType> tool, bool colorPickerMode)
{
    if (!tool)
        return colorPickerMode ? cursorFromSymbol(QStringLiteral("eyedropper"), {8, 18}) : QCursor(Qt::ArrowCursor);
    switch (*tool) {
    case ToolType::pen: return cursorFromSymbol(QStringLiteral("pencil"), {22, 22});
    case ToolType::highlighter: return cursorFromSymbol(QStringLiteral("highlighter"), {22, 22});
    case ToolType::eraser: return cursorFromSymbol(QStringLiteral("eraser"), {16, 16});
    case ToolType::text: return QCursor(Qt::IBeamCursor);
    case ToolType::blur: return QCursor(Qt::CrossCursor);
    case ToolType::stickyNote: return QCursor(Qt::ArrowCursor);
    case ToolType::crop: return QCursor(Qt::CrossCursor);
    }
    return QCursor(Qt::ArrowCursor);
}

void OverlayContentView::resetCursorRects()
{
    commandCursorShown_ = false;
    OverlayWindow* window = overlay();
    if (!window)
        return;
    if (window->isGhostMode()) {
        unsetCursor();
        return;
    }
    const std::optional<ToolType> tool = window->currentTool();
    DebugLogger::shared().log(QStringLiteral("ResetCursorRects: CurrentTool: ")
                              + (tool ? ToolTypes::rawValue(*tool) : QStringLiteral("nil")));
    setCursor(cursorFor(tool, window->isColorPickerMode));
}

void OverlayContentView::showCommandCursor(const QCursor& cursor)
{
    setCursor(cursor);
    commandCursorShown_ = true;
}

void OverlayContentView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // A command's cursor lasts until the pointer leaves; on its way back in
    // the capture shows its tool's cursor again.
    if (commandCursorShown_)
        resetCursorRects();
}

QCursor OverlayContentView::cursorFromSymbol(const QString& name, QPointF hotspot)
{
    // Our own symbols, drawn black with a white glow so they show on any capture.
    const QImage symbol = QIcon(QStringLiteral(":/icons/cursors/%1.svg").arg(name))
                              .pixmap(QSize(22, 22), 1.0)
                              .toImage()
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (symbol.isNull()) {
        DebugLogger::shared().log(QStringLiteral("CursorFromSymbol: Failed to load symbol '") + name + QLatin1Char('\''));
        return QCursor(Qt::CrossCursor);
    }
    QImage glow = symbol;
    {
        QPainter painter(&glow);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(glow.rect(), Qt::white);
    }
    QImage canvas(32, 32, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                if (dx * dx + dy * dy <= 4 && (dx || dy))
                    painter.drawImage(5 + dx, 5 + dy, glow);
        painter.drawImage(5, 5, symbol);
    }
    return QCursor(QPixmap::fromImage(canvas), int(hotspot.x()), int(hotspot.y()));
}

void OverlayContentView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        OverlayWindow* window = overlay();
        if (window && window->isLoupeActive())
            window->toggleLoupe();
        if (delegate_)
            delegate_->overlayViewDidReceiveRightClick(this, toViewPoint(event->position()));
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton)
        leftPress(event);
}

// Qt turns the second press of a double click into this event instead of a
// press; the click tracker does its own counting, so it is a press like any other.
void OverlayContentView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A quick second right click must open the menu again, not vanish.
    if (event->button() == Qt::RightButton) {
        mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton)
        leftPress(event);
}

void OverlayContentView::leftPress(QMouseEvent* event)
{
    leftButtonDown_ = true;
    OverlayWindow* window = overlay();
    if (window) {
        window->clickTracker().press(event->globalPosition(), qint64(event->timestamp()));
        if (OverlayWindowDelegate* owner = window->overlayDelegate())
            owner->overlayWindowWasTouched(window);
        if (OverlayWindow::isAnySamplingModeActive() || window->isColorPickerMode || window->isLoupeActive()) {
            window->pickColor(toViewPoint(event->position()));
            return;
        }
    }
    if (delegate_)
        delegate_->overlayViewMouseDown(this, toViewPoint(event->position()), *event);
}

void OverlayContentView::mouseMoveEvent(QMouseEvent* event)
{
    if (!leftButtonDown_ || !(event->buttons() & Qt::LeftButton))
        return;
    OverlayWindow* window = overlay();
    if (window) {
        window->clickTracker().move(event->globalPosition());
        if (OverlayWindowDelegate* owner = window->overlayDelegate())
            owner->overlayWindowWasTouched(window);
    }
    if (delegate_)
        delegate_->overlayViewMouseDragged(this, toViewPoint(event->position()), *event);
}

void OverlayContentView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    leftButtonDown_ = false;
    lastReleasePoint_ = toViewPoint(event->position());
    // Strokes, crops and drags end before the click is read.
    if (delegate_)
        delegate_->overlayViewMouseUp(this, toViewPoint(event->position()));

    OverlayWindow* window = overlay();
    const int clicks = window ? window->clickTracker().release(event->globalPosition()).clickCount : 0;
    if (clicks == 2) {
        if (delegate_)
            delegate_->overlayViewDidReceiveDoubleClick(this);
        return;
    }
    if (clicks != 1)
        return;
    if (window && window->isLocked()) {
        window->flashLockedIndicator();
        return;
    }
    if (delegate_)
        delegate_->overlayViewDidReceiveClick(this);
}

void OverlayContentView::keyPressEvent(QKeyEvent* event)
{
    OverlayWindow* window = overlay();
    if (window && window->handleContentViewKey(*event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Right presses are handled in mousePressEvent; the menu key is not a press
// on the capture.
void OverlayContentView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}
