// Dragging the selected lines out of the text-selection view as plain text.
#include "UI/TextSelectionOverlay.h"

#include "UI/RecognizedTextMimeData.h"

#include <QDrag>
#include <QPixmap>

QRectF TextSelectionOverlay::dragFrame() const
{
    QRectF frame;
    for (const TextRegion& region : textRegions_)
        if (region.isSelected)
            frame = frame.isNull() ? convertNormalizedRect(region.boundingBox)
                                   : frame.united(convertNormalizedRect(region.boundingBox));
    return frame;
}

QMimeData* TextSelectionOverlay::createDragMimeData()
{
    // The text is read when the drop target asks for it, in reading order, so
    // it is whatever is selected at that moment.
    QPointer<TextSelectionOverlay> self(this);
    return new RecognizedTextMimeData([self] { return self ? self->getSelectedText() : QString(); });
}

void TextSelectionOverlay::startDragSession(QPointF pointer)
{
    potentialDrag_ = false;
    const bool anySelected = std::any_of(textRegions_.cbegin(), textRegions_.cend(),
                                         [](const TextRegion& r) { return r.isSelected; });
    if (!anySelected)
        return;

    const QRect frame = toQtRect(dragFrame()).toAlignedRect();
    QPixmap snapshot = grab(frame);
    if (snapshot.isNull()) {
        snapshot = QPixmap(frame.size().expandedTo(QSize(1, 1)));
        snapshot.fill(Qt::transparent);
    }

    auto* drag = new QDrag(this);
    drag->setMimeData(createDragMimeData());
    drag->setPixmap(snapshot);
    drag->setHotSpot(pointer.toPoint() - frame.topLeft());
    // Copy only, inside and outside the program: the lines stay on the capture.
    const Qt::DropActions actions = Qt::CopyAction;
    if (dragRunner_) {
        dragRunner_(*drag, actions);
        drag->deleteLater();
    } else {
        drag->exec(actions, Qt::CopyAction);
    }
    // The selection stays as it was, whatever the drop did.
}
