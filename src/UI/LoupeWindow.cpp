/*
 * Paints a magnified image sample with a grid, a marked centre cell and a cross. Each new sample
 * goes through updateContent, which keeps the pixels and has drawDynamicGrid rebuild the outlines
 * and request a repaint; paintEvent then only draws what is stored. Moving the panel is separate
 * and leaves the content alone.
 */
#include "UI/LoupeWindow.h"

#include "Platform/CompositorDetector.h"
#include "Platform/Desktop.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

LoupeWindow::LoupeWindow(Desktop& desktop, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                         | Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint)
    , desktop_(desktop)
{
    setObjectName(QStringLiteral("LoupeWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(int(side), int(side));
    applyShape();
}

// Without a compositor a translucent corner shows black: the rounded square
// is cut out of the window instead.
void LoupeWindow::applyShape()
{
    // Asked once, during construction, because translucency has to be set before the native window
    // is created.
    if (CompositorDetector::shared().isCompositing()) {
        setAttribute(Qt::WA_TranslucentBackground);
        return;
    }
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, side, side), cornerRadius, cornerRadius);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void LoupeWindow::updateContent(const QImage& image, const QRect& from)
{
    const QRect cut = from.intersected(image.rect());
    if (cut.isEmpty())
        return;
    // A full match shares the image's data; only a true part is copied out.
    image_ = cut == image.rect() ? image : image.copy(cut);
    drawDynamicGrid(cut.width(), cut.height());
}

void LoupeWindow::updateContent(const QImage& image, int gridSize)
{
    const int w = image.width(), h = image.height();
    // Limited by the image's shorter side. A 9 x 9 image with gridSize 5 gives the 5 x 5 square at
    // (2, 2).
    const int sideCount = std::min({w, h, gridSize});
    const QRect square((w - sideCount) / 2, (h - sideCount) / 2, sideCount, sideCount);
    image_ = sideCount > 0 ? image.copy(square) : image;
    drawDynamicGrid(gridSize, gridSize);
}

void LoupeWindow::updatePosition(GlobalPoint center)
{
    desktop_.setFrame(this, GlobalRect(center.x - side / 2, center.y - side / 2, side, side));
}

void LoupeWindow::drawDynamicGrid(double nx, double ny)
{
    const double W = side, H = side;
    const double cw = W / nx, ch = H / ny;
    QPainterPath grid;
    // One more line than cells, to close the far edge: 25 cells of 8 points take 26 lines, from 0
    // to 200.
    for (int i = 0; i <= int(nx); ++i) {
        grid.moveTo(i * cw, 0);
        grid.lineTo(i * cw, H);
    }
    for (int j = 0; j <= int(ny); ++j) {
        grid.moveTo(0, j * ch);
        grid.lineTo(W, j * ch);
    }
    grid_ = grid;

    // Truncation picks the middle cell of an odd count: 25 gives cell 12, spanning 96 to 104 with
    // its centre at 100.
    const int cx = int(nx / 2), cy = int(ny / 2);
    QPainterPath highlight;
    highlight.addRect(QRectF(cx * cw, cy * ch, cw, ch));
    centerHighlight_ = highlight;

    // Both arms use the cell width, as the design has it.
    const QPointF centre(cx * cw + cw / 2, cy * ch + ch / 2);
    // Longer than half a cell, so the cross reaches past the outline: 5.6 points against 4 for an
    // 8-point cell.
    const double arm = 0.7 * cw;
    QPainterPath cross;
    cross.moveTo(centre.x() - arm, centre.y());
    cross.lineTo(centre.x() + arm, centre.y());
    cross.moveTo(centre.x(), centre.y() - arm);
    cross.lineTo(centre.x(), centre.y() + arm);
    crosshair_ = cross;
    update();
}

void LoupeWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF square(0, 0, side, side);
    QPainterPath rounded;
    rounded.addRoundedRect(square, cornerRadius, cornerRadius);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(rounded, Qt::black);
    painter.setClipPath(rounded);

    // Nearest neighbour: each display pixel becomes a sharp block.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (!image_.isNull())
        painter.drawImage(square, image_);

    // The outlines are kept y up; the flip happens here, for lines only.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Maps y to 200 - y. The image above is drawn without it and stays upright.
    const QTransform flip(1, 0, 0, -1, 0, side);
    painter.setBrush(Qt::NoBrush);
    QPen gridPen(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.3f), 1);
    gridPen.setCosmetic(true);
    painter.setPen(gridPen);
    painter.drawPath(flip.map(grid_));
    QPen red(Qt::red, 1);
    red.setCosmetic(true);
    red.setCapStyle(Qt::FlatCap);
    painter.setPen(red);
    painter.drawPath(flip.map(centerHighlight_));
    painter.drawPath(flip.map(crosshair_));

    painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Inset by half its width of 3, the stroke covers the outermost 3 points, and the radius of
    // 10.5 gives an outer corner of 12.
    QPen border(Qt::white, 3);
    painter.setPen(border);
    // The border's outer edge sits on the window's edge, as a layer border does.
    painter.drawRoundedRect(square.adjusted(1.5, 1.5, -1.5, -1.5), cornerRadius - 1.5, cornerRadius - 1.5);
}
