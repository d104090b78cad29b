#include "Core/SymbolIcons.h"

#include "Core/ColorHex.h"
#include "Core/SymbolIconEngine.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace {

// The ink every drawing is made in; a tint replaces it.
constexpr char ink[] = "#505050";
// Sizes each icon offers, in device pixels: menus (16, 22/24), windows (32,
// 48), and the same again on 2x screens. Each is drawn only when asked for.
const QList<int> offeredSizes = {16, 20, 24, 32, 40, 48, 64, 96, 128, 200, 256};

QString symbolPath(const QString& name)
{
    return QStringLiteral(":/icons/symbols/") + name + QStringLiteral(".svg");
}

QImage render(const QByteArray& svg, int size)
{
    QBuffer buffer;
    buffer.setData(svg);
    QImageReader reader(&buffer, "svg");
    reader.setScaledSize(QSize(size, size));
    return reader.read();
}

// A null icon when the drawing cannot be read, as callers test for.
QIcon drawnIcon(SymbolIconEngine::Renderer renderer)
{
    QIcon icon(new SymbolIconEngine(std::move(renderer), offeredSizes));
    return icon.isNull() ? QIcon() : icon;
}

QIcon iconFromSvg(const QByteArray& svg)
{
    return drawnIcon([svg](int side) { return render(svg, side); });
}

QByteArray readSymbol(const QString& name)
{
    QFile file(symbolPath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray appIconSvg()
{
    QFile file(QStringLiteral(":/icons/pelloquin.svg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

namespace SymbolIcons {

// Qt sends every size a window's icon offers to the X server whenever a
// window is made, drawing again each size it does not keep: the eleven sizes
// of the application icon (some 570 KB of pixels, up to 256 px) held back
// the map of each capture and selection panel by tens of milliseconds.
QIcon windowIcon()
{
    static const QIcon icon = [] {
        const QByteArray svg = appIconSvg();
        QIcon drawn;
        if (svg.isEmpty())
            return drawn;
        for (const int side : {16, 24, 32, 48, 64, 128}) {
            const QImage image = render(svg, side);
            if (!image.isNull())
                drawn.addPixmap(QPixmap::fromImage(image));
        }
        return drawn;
    }();
    return icon;
}

QIcon appIcon()
{
    static const QIcon icon = [] {
        const QByteArray svg = appIconSvg();
        return svg.isEmpty() ? QIcon() : iconFromSvg(svg);
    }();
    return icon;
}

bool has(const QString& name)
{
    return QFile::exists(symbolPath(name));
}

QIcon icon(const QString& name, const QColor& tint)
{
    static QHash<QString, QIcon> cache;
    const QString key = name + QLatin1Char('|') + (tint.isValid() ? tint.name() : QString());
    const auto cached = cache.constFind(key);
    if (cached != cache.constEnd())
        return *cached;
    QByteArray svg = readSymbol(name);
    if (!svg.isEmpty() && tint.isValid())
        svg.replace(ink, tint.name().toLatin1());
    const QIcon result = svg.isEmpty() ? QIcon() : iconFromSvg(svg);
    cache.insert(key, result);
    return result;
}

QIcon checkable(const QString& name, bool checked)
{
    const QIcon plain = icon(name);
    if (!checked || plain.isNull())
        return plain;
    static QHash<QString, QIcon> cache;
    const auto cached = cache.constFind(name);
    if (cached != cache.constEnd())
        return *cached;
    const QIcon badge = icon(QStringLiteral("checkmark.circle.fill"));
    const QIcon result = drawnIcon([plain, badge](int side) {
        QPixmap canvas = plain.pixmap(QSize(side, side), 1.0);
        if (canvas.isNull())
            return QImage();
        QPainter painter(&canvas);
        const int badgeSize = (side * 5 + 7) / 9;
        painter.drawPixmap(side - badgeSize, side - badgeSize, badge.pixmap(QSize(badgeSize, badgeSize), 1.0));
        painter.end();
        return canvas.toImage();
    });
    cache.insert(name, result);
    return result;
}

QIcon colorSwatch(const QString& hex)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(16, 16) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
        painter.fillPath(path, ColorHex::fromHex(hex));
        painter.setPen(QPen(QColor(Qt::lightGray), 0.5));
        painter.drawPath(path);
        icon.addPixmap(pixmap);
    }
    return icon;
}

QColor accent()
{
    return QColor(0x2F, 0x7B, 0xF5);
}

}  // namespace SymbolIcons
