/*
 * Shows a selection rectangle as a layer over the capture's view while the pointer moves, then
 * hands the spanned area to the overlay's applyCrop on release. The constructor adds the layer,
 * move reshapes it, and release, cancel and the destructor all take it away through
 * removeSelection.
 */
#include "Overlay/CropSelectionGesture.h"

#include "Core/DebugLogger.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/ShapeLayer.h"

#include <QLineF>
#include <QPainterPath>

namespace {

constexpr double selectionZPosition = 2000;
constexpr double smallestSelection = 10;

QRectF spanned(QPointF from, QPointF to)
{
    // Works for a drag in any direction: from (30, 10) to (10, 40) gives origin (10, 10) and size
    // 20 x 30.
    return {QPointF(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
            QSizeF(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()))};
}

}  // namespace

CropSelectionGesture::CropSelectionGesture(OverlayWindow& overlay, QPointF viewPoint)
    : overlay_(overlay), start_(viewPoint), selection_(std::make_shared<ShapeLayer>())
{
    OverlayContentView& view = *overlay_.overlayView();
    QColor fill(0, 122, 255);
    fill.setAlphaF(0.2);
    selection_->setFillColor(fill);
    selection_->setStrokeColor(QColor());
    selection_->setZPosition(selectionZPosition);
    // The layer covers the view from its origin, so the path can use view points unchanged.
    selection_->setFrame(QRectF(0, 0, view.width(), view.height()));
    view.layer().addSublayer(selection_);
}

CropSelectionGesture::~CropSelectionGesture()
{
    removeSelection();
}

void CropSelectionGesture::move(const Position& position)
{
    // After release or cancel the layer is gone, and a late move must not touch it.
    if (!selection_)
        return;
    QPainterPath area;
    area.addRect(spanned(start_, position.view));
    selection_->setPath(area);
    // The layer kit strokes solid lines only: the dashed outline (5 points
    // drawn, 3 apart, 2 wide) is a filled sublayer made from the stroke.
    QPainterPathStroker stroker;
    stroker.setWidth(2);
    stroker.setCapStyle(Qt::FlatCap);
    // Qt counts dash lengths in pen widths, so the point lengths are divided by the width of 2.
    stroker.setDashPattern(QList<qreal>{5.0 / 2, 3.0 / 2});
    std::shared_ptr<ShapeLayer> dashes;
    // The first move creates the dashes; later moves reuse that one sublayer, so outlines don't
    // pile up.
    if (selection_->sublayers().empty()) {
        dashes = std::make_shared<ShapeLayer>();
        dashes->setStrokeColor(QColor());
        dashes->setFillColor(QColor(0, 122, 255));
        selection_->addSublayer(dashes);
    } else {
        dashes = std::static_pointer_cast<ShapeLayer>(selection_->sublayers().front());
    }
    dashes->setFrame(selection_->bounds());
    dashes->setPath(stroker.createStroke(area));
    overlay_.overlayView()->update();
}

void CropSelectionGesture::release(QPointF viewPoint)
{
    removeSelection();
    // Measures the straight line between the end points, not the sides: 6 by 8 is exactly 10 and
    // is ignored, while 8 by 8 is about 11.3 and crops.
    if (QLineF(start_, viewPoint).length() <= smallestSelection) {
        DebugLogger::shared().log(QStringLiteral("Crop selection too small, ignoring"));
        return;
    }
    overlay_.clickTracker().markGesture();
    overlay_.applyCrop(spanned(start_, viewPoint));
}

void CropSelectionGesture::cancel()
{
    removeSelection();
}

void CropSelectionGesture::removeSelection()
{
    // Makes removal repeatable, as the destructor calls it again after a release or cancel.
    if (!selection_)
        return;
    selection_->removeFromSuperlayer();
    selection_.reset();
    if (OverlayContentView* view = overlay_.overlayView())
        view->update();
}
