#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

// A see-through layer for a capture window that holds the current selection
// and the latest display frame for whoever draws over a live capture next.
// It paints nothing itself, so it repaints only when Qt asks (a clear layer
// redrawn every display frame would cost a paint per frame for no pixels).
class TransparentOverlayView : public QWidget {
    Q_OBJECT
public:
    explicit TransparentOverlayView(QWidget* parent = nullptr);

    void updateSelection(const QRectF& rect) { selectionRect_ = rect; }
    QRectF selectionRect() const { return selectionRect_; }

    void setSurfaceImage(const QImage& image) { surfaceImage_ = image; }
    const QImage& surfaceImage() const { return surfaceImage_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF selectionRect_;
    QImage surfaceImage_;
};
