#pragma once

#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>

namespace PathFlattening {

// The subpaths of `path` under `transform` as polylines, curves flattened to
// a tenth of a pixel. Unlike QPainterPath::toSubpathPolygons this keeps a
// zero-length line (a dot with round caps) apart from a lone move (nothing).
// The shape layer and the banded stroke renderer both draw from these
// points, so a line comes out the same in either.
QList<QPolygonF> flattened(const QPainterPath& path, const QTransform& transform);

}  // namespace PathFlattening
