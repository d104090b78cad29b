// Pointer and keys of the text-selection view.
#include "UI/TextSelectionOverlay.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

namespace {

// Ctrl plays the part of the Command key of the original design.
bool commandHeld(const QInputEvent* event)
{
    return event->modifiers().testFlag(Qt::ControlModifier);
}

}  // namespace

// Positions are flipped by toViewPoint so that y grows upward, as regionAt and the band expect. A
// press on a line changes its selection, and a press beside the lines starts a band.
void TextSelectionOverlay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF p = toViewPoint(event->position());
    const bool command = commandHeld(event);
    const int hit = regionAt(p);
    if (hit >= 0) {
        TextRegion& region = textRegions_[hit];
        // A plain press on a selected line changes nothing yet: mouseMoveEvent may turn it into a
        // drag of the whole selection, or mouseReleaseEvent narrows the selection to one line.
        if (region.isSelected && !command) {
            potentialDrag_ = true;
            dragStartPoint_ = p;
        } else if (region.isSelected) {
            region.isSelected = false;
            potentialDrag_ = false;
        } else if (!command) {
            for (TextRegion& other : textRegions_)
                other.isSelected = false;
            region.isSelected = true;
        } else {
            region.isSelected = true;
        }
    } else {
        isDragging_ = true;
        // Both corners start at the press, so the band is empty until the first move and no corner
        // of an earlier band is drawn.
        dragStartPoint_ = dragCurrentPoint_ = p;
        if (!command)
            for (TextRegion& region : textRegions_)
                region.isSelected = false;
    }
    updateStatus();
    update();
    event->accept();
}

void TextSelectionOverlay::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = toViewPoint(event->position());
    if (potentialDrag_ && !isDragging_) {
        const double distance = std::hypot(p.x() - dragStartPoint_.x(), p.y() - dragStartPoint_.y());
        if (distance > dragOutThreshold) {
            // Takes the unflipped position, because the drag's hot spot is measured in Qt's
            // coordinates. startDragSession clears potentialDrag_, so the release does not narrow
            // the selection afterwards.
            startDragSession(event->position());
            return;
        }
    }
    if (!isDragging_)
        return;
    dragCurrentPoint_ = p;
    const QRectF band = rubberBandRect();
    // Each move sets every flag afresh from the band, so a line is deselected again once the band
    // shrinks away from it.
    for (TextRegion& region : textRegions_)
        region.isSelected = convertNormalizedRect(region.boundingBox).intersects(band);
    updateStatus();
    update();
}

void TextSelectionOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (potentialDrag_ && !commandHeld(event)) {
        // A press on a selected line that never became a drag narrows the
        // selection to the line under the pointer.
        const int hit = regionAt(toViewPoint(event->position()));
        // A release beside the lines gives -1 and leaves the selection alone.
        if (hit >= 0)
            for (qsizetype i = 0; i < textRegions_.size(); ++i)
                textRegions_[i].isSelected = i == hit;
        update();
        updateStatus();
    }
    isDragging_ = false;
    potentialDrag_ = false;
    updateStatus();
    update();
}

void TextSelectionOverlay::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        cancelSelection();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        copySelected();
        break;
    default:
        // Ctrl+Shift+A selects nothing, but is still accepted below.
        if (event->key() == Qt::Key_A && commandHeld(event) && !event->modifiers().testFlag(Qt::ShiftModifier))
            selectAllRegions();
        break;
    }
    // Keys stop here: none reaches the capture window underneath.
    event->accept();
}
