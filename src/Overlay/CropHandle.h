#pragma once

#include "Overlay/CropEdge.h"

#include <QPointer>
#include <QWidget>

class OverlayWindow;

// One of the four bars at the middle of a capture's sides in crop mode;
// dragging it trims that side. It holds its window weakly: a bar whose window
// has gone does nothing.
class CropHandle : public QWidget {
    Q_OBJECT

public:
    CropHandle(CropEdge edge, OverlayWindow* overlayWindow, QWidget* parent = nullptr);

    CropEdge edge() const { return edge_; }
    bool isDragging() const { return isDragging_; }

    static constexpr double longSide = 40;
    static constexpr double shortSide = 8;
    static constexpr double inset = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const CropEdge edge_;
    QPointer<OverlayWindow> overlayWindow_;
    bool isDragging_ = false;
};
