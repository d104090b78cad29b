#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// Numbers written the way the original log lines write them: a double always
// shows a decimal part ("3.0", "0.25"), the shortest text that reads back
// exactly, and exponent form below 1e-4 and from 1e16 ("1e-05", "1e+16").
namespace SwiftText {

QString number(double value);
QString point(const QPointF& point);   // "(100.0, 50.0)"
QString size(const QSizeF& size);      // "(200.0, 100.0)"
QString rect(const QRectF& rect);      // "(10.0, 20.0, 200.0, 100.0)"  origin then size

}  // namespace SwiftText
