/*
 * Walks a painter path once, maps each point through the transform and gathers the points of the
 * running subpath, which is handed over when the next move or the end of the path closes it.
 * Curves are cut into equal steps of their parameter after mapping, so the tolerance holds in
 * target pixels at any zoom.
 */
#include "Platform/PathFlattening.h"

#include <algorithm>
#include <cmath>

namespace PathFlattening {

QList<QPolygonF> flattened(const QPainterPath& path, const QTransform& transform)
{
    QList<QPolygonF> polygons;
    QPolygonF current;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        const QPointF point = transform.map(QPointF(element.x, element.y));
        switch (element.type) {
        case QPainterPath::MoveToElement:
            if (current.size() > 1)
                polygons.append(current);
            current = QPolygonF{point};
            break;
        case QPainterPath::LineToElement:
            current.append(point);
            break;
        case QPainterPath::CurveToElement: {
            // The curve starts where the subpath has got to, and that point is already mapped and
            // stored, so the steps below begin at 1.
            const QPointF p0 = current.isEmpty() ? point : current.last();
            const QPointF p1 = point;
            const QPointF p2 = transform.map(QPointF(path.elementAt(i + 1).x, path.elementAt(i + 1).y));
            const QPointF p3 = transform.map(QPointF(path.elementAt(i + 2).x, path.elementAt(i + 2).y));
            // Qt stores a cubic as one CurveTo and two data elements; both were read here, so the
            // loop must skip them.
            i += 2;
            const QPointF d1 = p0 - 2 * p1 + p2;
            const QPointF d2 = p1 - 2 * p2 + p3;
            const double m = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
            // The larger second difference bounds how far a chord strays from the curve: m = 10
            // gives sqrt(75) = 8.66, so 9 steps. A straight, evenly spaced curve gives 0 and still
            // needs one step.
            const int steps = std::clamp(int(std::ceil(std::sqrt(0.75 * m / 0.1))), 1, 256);
            for (int step = 1; step <= steps; ++step) {
                const double t = double(step) / steps;
                const double u = 1 - t;
                // Term by term as QPointF's operators compute it, without
                // their calls.
                const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                current.append(QPointF(a * p0.x() + b * p1.x() + c * p2.x() + d * p3.x(),
                                       a * p0.y() + b * p1.y() + c * p2.y() + d * p3.y()));
            }
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    if (current.size() > 1)
        polygons.append(current);
    return polygons;
}

}  // namespace PathFlattening
