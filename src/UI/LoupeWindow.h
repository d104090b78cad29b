#pragma once

#include "Platform/GlobalGeometry.h"

#include <QImage>
#include <QPainterPath>
#include <QWidget>

class Desktop;

// The magnifier: a 200 x 200 point square that shows a display sample
// enlarged, every sample pixel a hard-edged block, with a faint grid around
// each block, the centre cell outlined in red and a red cross over it. It
// never takes the focus and every click passes through it. It neither reads
// the display nor follows the pointer: its owner hands it each sample and
// tells it where to stand.
class LoupeWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr double side = 200;
    static constexpr double cornerRadius = 12;

    explicit LoupeWindow(Desktop& desktop, QWidget* owner = nullptr);

    // Shows the part `from` (image pixels) of `image` with one grid cell per
    // pixel; a part outside the image changes nothing.
    void updateContent(const QImage& image, const QRect& from);
    // Shows the centred square of at most `gridSize` pixels of `image` under
    // a grid of gridSize x gridSize cells.
    void updateContent(const QImage& image, int gridSize);
    // Moves the panel so that its centre lies on `center` (global points).
    void updatePosition(GlobalPoint center);

    // What is shown, and the three outlines in the panel's points (origin at
    // the lower-left corner, y up).
    const QImage& shownImage() const { return image_; }
    const QPainterPath& gridPath() const { return grid_; }
    const QPainterPath& centerHighlightPath() const { return centerHighlight_; }
    const QPainterPath& crosshairPath() const { return crosshair_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawDynamicGrid(double pixelCountX, double pixelCountY);
    void applyShape();

    Desktop& desktop_;
    QImage image_;
    QPainterPath grid_;
    QPainterPath centerHighlight_;
    QPainterPath crosshair_;
};
