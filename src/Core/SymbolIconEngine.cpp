#include "Core/SymbolIconEngine.h"

#include <QIcon>
#include <QPainter>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>

namespace {

// The largest side kept once drawn: a 2x menu or toolbar symbol.
constexpr int largestKeptSide = 64;

}  // namespace

SymbolIconEngine::SymbolIconEngine(Renderer renderer, QList<int> sizes)
    : renderer_(std::make_shared<const Renderer>(std::move(renderer))), sizes_(std::move(sizes))
{
    std::sort(sizes_.begin(), sizes_.end());
}

QPixmap SymbolIconEngine::drawn(int side)
{
    if (side <= 0)
        return QPixmap();
    const auto kept = kept_.constFind(side);
    if (kept != kept_.constEnd())
        return *kept;
    const QImage image = (*renderer_)(side);
    const QPixmap pixmap = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
    if (side <= largestKeptSide)
        kept_.insert(side, pixmap);
    return pixmap;
}

QSize SymbolIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    // As a set of fixed pictures answers: the request fitted to a square,
    // never beyond the largest picture.
    int side = std::max(0, std::min(size.width(), size.height()));
    if (!sizes_.isEmpty())
        side = std::min(side, sizes_.last());
    return QSize(side, side);
}

QPixmap SymbolIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    const QPixmap normal = drawn(actualSize(size, mode, state).width());
    if (mode == QIcon::Normal || normal.isNull())
        return normal;
    // The style makes the disabled and selected looks from the plain picture,
    // exactly as it does for an icon built from pixmaps.
    return QIcon(normal).pixmap(normal.size(), mode, state);
}

void SymbolIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    // QIcon::paint has already fitted and aligned `rect` to the picture.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const QPixmap picture = pixmap(QSize(int(std::lround(rect.width() * ratio)), int(std::lround(rect.height() * ratio))),
                                   mode, state);
    if (!picture.isNull())
        painter->drawPixmap(rect, picture);
}

QList<QSize> SymbolIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    QList<QSize> sizes;
    for (int side : sizes_)
        sizes << QSize(side, side);
    return sizes;
}

QIconEngine* SymbolIconEngine::clone() const
{
    return new SymbolIconEngine(*this);
}

QString SymbolIconEngine::key() const
{
    return QStringLiteral("SymbolIconEngine");
}

bool SymbolIconEngine::isNull()
{
    return sizes_.isEmpty() || drawn(sizes_.first()).isNull();
}
