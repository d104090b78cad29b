#include "support/RenderedText.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace RenderedText {

QImage render(const QSize& size, const QList<Line>& lines, QList<QRect>* ink, QColor text, QColor paper)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(paper);
    QPainter painter(&image);
    painter.setPen(text);
    for (const Line& line : lines) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(line.pixelSize);
        painter.setFont(font);
        painter.drawText(line.left, line.baseline, line.text);
        if (ink)
            ink->append(QFontMetrics(font).tightBoundingRect(line.text).translated(line.left, line.baseline));
    }
    return image;
}

QRectF toPixels(const QRectF& box, const QSize& size)
{
    return QRectF(box.x() * size.width(), (1.0 - box.y() - box.height()) * size.height(),
                  box.width() * size.width(), box.height() * size.height());
}

}  // namespace RenderedText
