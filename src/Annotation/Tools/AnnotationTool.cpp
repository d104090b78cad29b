/*
 * Turns normalised stroke points into lengths within a rectangle and reads the primary screen's
 * pixel ratio.
 */
#include "Annotation/Tools/AnnotationTool.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

QPointF AnnotationTool::denormalizedPoint(const QPointF& point, const QRectF& rect) const
{
    // For (0.5, 0.25) and a -200 by 100 rectangle this gives (100, 25).
    return QPointF(point.x() * std::abs(rect.width()), point.y() * std::abs(rect.height()));
}

double AnnotationTool::mainScreenScale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 2.0;
}
