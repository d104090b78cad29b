#include "Platform/TextLayer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>

namespace {

// Measuring and drawing must agree on the resolution, so measuring uses a
// fixed 96-dpi bitmap rather than whatever screen happens to be primary.
const QPaintDevice* measuringDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return &device;
}

int wrapFlag(TextLayer::Wrap wrap)
{
    switch (wrap) {
    case TextLayer::Wrap::none: return 0;
    case TextLayer::Wrap::words: return Qt::TextWordWrap;
    case TextLayer::Wrap::anywhere: return Qt::TextWrapAnywhere;
    }
    return 0;
}

}  // namespace

void TextLayer::setFont(const QFont& font, double pixelSize)
{
    m_font = font;
    m_fontSize = pixelSize;
}

QFont TextLayer::sizedFont(const QFont& font, double pixelSize, const QPaintDevice* device)
{
    QFont sized = font;
    const double dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96.0;
    sized.setPointSizeF(std::max(0.01, pixelSize * 72.0 / dpi));
    return sized;
}

QSizeF TextLayer::naturalSize(const QString& text, const QFont& font, double pixelSize)
{
    const QFontMetricsF metrics(sizedFont(font, pixelSize, measuringDevice()),
                                const_cast<QPaintDevice*>(measuringDevice()));
    if (text.isEmpty())
        return QSizeF(0, metrics.height());
    return metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, text).size();
}

QRectF TextLayer::wrappedBounds(const QString& text, const QFont& font, double pixelSize, double width, Wrap wrap)
{
    const QFontMetricsF metrics(sizedFont(font, pixelSize, measuringDevice()),
                                const_cast<QPaintDevice*>(measuringDevice()));
    if (text.isEmpty())
        return QRectF(0, 0, 0, metrics.height());
    return metrics.boundingRect(QRectF(0, 0, std::max(0.0, width), 1e9),
                                Qt::AlignLeft | Qt::AlignTop | wrapFlag(wrap), text);
}

void TextLayer::drawContents(QPainter& painter) const
{
    if (m_text.isEmpty())
        return;
    const QRectF box = bounds();
    painter.save();
    unflip(painter, box);
    painter.setFont(sizedFont(m_font, m_fontSize, painter.device()));
    painter.setPen(m_foregroundColor);
    const int flags = int(m_alignment) | Qt::AlignTop | wrapFlag(m_wrap);
    painter.drawText(QRectF(QPointF(0, 0), box.size()), flags, m_text);
    painter.restore();
}
