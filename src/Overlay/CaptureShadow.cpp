#include "Overlay/CaptureShadow.h"

#include "Platform/GaussianBlur.h"

#include <QPainter>

#include <cmath>

namespace {
// A window shadow as desktops draw one: soft, darkest just below the window,
// and faint but present along its top, so a capture of a flat area shows
// where it ends on every side.
constexpr double kSigma = 5.0;     // points
constexpr double kOffsetY = 3.0;   // points, downwards
constexpr int kAlpha = 115;        // of 255, before the blur spreads it
constexpr double kExtent = 15.0;   // 3 sigma: where the blur has faded out
}  // namespace

void CaptureShadow::makeTile(double radius, double devicePixelRatio)
{
    const double side = 2 * (kExtent + radius) + 1;
    const int pixels = int(std::ceil(side * devicePixelRatio));
    QImage tile(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    {
        QPainter painter(&tile);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, kAlpha));
        painter.drawRoundedRect(QRectF(kExtent, kExtent, 2 * radius + 1, 2 * radius + 1), radius, radius);
    }
    tile_ = GaussianBlur::blurred(tile, kSigma * devicePixelRatio, GaussianBlur::Edges::Transparent);
    tileRadius_ = radius;
    tileRatio_ = devicePixelRatio;
}

void CaptureShadow::paint(QPainter& painter, const QRectF& capture, double radius, double devicePixelRatio)
{
    if (capture.isEmpty())
        return;
    if (tile_.isNull() || tileRadius_ != radius || tileRatio_ != devicePixelRatio)
        makeTile(radius, devicePixelRatio);
    const double d = devicePixelRatio;
    const double c = kExtent + radius;  // corner piece, points
    const double whole = 2 * c + 1;     // the tile, points
    const QRectF outer = capture.translated(0, kOffsetY).adjusted(-kExtent, -kExtent, kExtent, kExtent);
    const double midW = std::max(0.0, outer.width() - 2 * c);
    const double midH = std::max(0.0, outer.height() - 2 * c);
    const auto piece = [&](QRectF target, QRectF source) {
        painter.drawImage(target, tile_, QRectF(source.x() * d, source.y() * d, source.width() * d, source.height() * d));
    };
    const double l = outer.left(), t = outer.top(), r = outer.right() - c, b = outer.bottom() - c;
    piece(QRectF(l, t, c, c), QRectF(0, 0, c, c));
    piece(QRectF(r, t, c, c), QRectF(whole - c, 0, c, c));
    piece(QRectF(l, b, c, c), QRectF(0, whole - c, c, c));
    piece(QRectF(r, b, c, c), QRectF(whole - c, whole - c, c, c));
    if (midW > 0) {
        piece(QRectF(l + c, t, midW, c), QRectF(c, 0, 1, c));
        piece(QRectF(l + c, b, midW, c), QRectF(c, whole - c, 1, c));
    }
    if (midH > 0) {
        piece(QRectF(l, t + c, c, midH), QRectF(0, c, c, 1));
        piece(QRectF(r, t + c, c, midH), QRectF(whole - c, c, c, 1));
    }
}
