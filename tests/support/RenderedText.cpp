/*
 * Draws known text on plain or textured grounds and tells where its ink lies. render() fills a
 * plain ground and hands it to renderOver(), which does all the text drawing; textured() makes
 * grounds to pass there, and toPixels() turns normalised boxes into the same pixel coordinates.
 */
#include "support/RenderedText.h"

#include "support/TestFonts.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace RenderedText {

QImage render(const QSize& size, const QList<Line>& lines, QList<QRect>* ink, QColor text, QColor paper)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(paper);
    return renderOver(image, lines, ink, text);
}

QImage textured(const QSize& size, Texture texture, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    // The picture repeats for a seed only while the random draws keep their number and order.
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            switch (texture) {
            case Texture::grain: {
                const int v = 110 + int(random.bounded(120));
                line[x] = qRgb(v, v, v);
                break;
            }
            case Texture::clouds: {
                const double wave = std::sin(x * 0.045) * std::cos(y * 0.06) + std::sin((x + y) * 0.021)
                    + 0.5 * std::sin(x * 0.13 + y * 0.09);
                // The wave can reach 2.5 either way, which takes the channels past 0 and 255,
                // hence the clamping.
                const int v = int(150 + 45 * wave) + int(random.bounded(50)) - 25;
                line[x] = qRgb(std::clamp(v + 20, 0, 255), std::clamp(v - 10, 0, 255), std::clamp(v - 40, 0, 255));
                break;
            }
            case Texture::tiles: {
                // Tiles are 10 pixels wide: x 5, y 15 gives 0 + 1, odd, so the lighter tone.
                const int v = ((x / 10 + y / 10) % 2 ? 190 : 120) + int(random.bounded(40)) - 20;
                line[x] = qRgb(v, v, std::clamp(v + 30, 0, 255));
                break;
            }
            }
        }
    }
    return image;
}

QImage renderOver(const QImage& ground, const QList<Line>& lines, QList<QRect>* ink, QColor text)
{
    QImage image = ground.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setPen(text);
    for (const Line& line : lines) {
        const QFont font = TestFonts::named(QStringLiteral("DejaVu Sans"), line.pixelSize);
        painter.setFont(font);
        painter.drawText(line.left, line.baseline, line.text);
        // The font's rectangle is relative to the baseline's start, so it is moved to where the
        // text was drawn. Rectangles are appended; earlier entries stay.
        if (ink)
            ink->append(QFontMetrics(font).tightBoundingRect(line.text).translated(line.left, line.baseline));
    }
    return image;
}

QRectF toPixels(const QRectF& box, const QSize& size)
{
    // The y axis is flipped: y 0.1 and height 0.2 in a picture 100 high give a top of 70 and a
    // height of 20.
    return QRectF(box.x() * size.width(), (1.0 - box.y() - box.height()) * size.height(),
                  box.width() * size.width(), box.height() * size.height());
}

}  // namespace RenderedText
