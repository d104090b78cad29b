#include "Platform/TextLayer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QTextLayout>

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

QTextOption::WrapMode wrapMode(TextLayer::Wrap wrap)
{
    switch (wrap) {
    case TextLayer::Wrap::none: return QTextOption::NoWrap;
    case TextLayer::Wrap::words: return QTextOption::WordWrap;
    case TextLayer::Wrap::anywhere: return QTextOption::WrapAnywhere;
    }
    return QTextOption::NoWrap;
}

QString withoutTrailingSpaces(QString line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).isSpace())
        --end;
    line.truncate(end);
    return line;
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
    return metrics.boundingRect(QRectF(0, 0, std::max(0.0, width), 1e9), Qt::AlignLeft | Qt::AlignTop,
                                lines(text, font, pixelSize, width, wrap).join(QLatin1Char('\n')));
}

// Broken with the measuring device's metrics, never the painter's: a
// painter at 2x, or an image being saved, would otherwise find a letter
// more or less room on a line than the field the text was typed in.
QStringList TextLayer::lines(const QString& text, const QFont& font, double pixelSize, double width, Wrap wrap)
{
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    if (wrap == Wrap::none)
        return paragraphs;
    const QFont sized = sizedFont(font, pixelSize, measuringDevice());
    QTextOption option;
    option.setWrapMode(wrapMode(wrap));
    QStringList broken;
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, sized, const_cast<QPaintDevice*>(measuringDevice()));
        layout.setTextOption(option);
        layout.beginLayout();
        int lineCount = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(0.0, width));
            broken << withoutTrailingSpaces(paragraph.mid(line.textStart(), line.textLength()));
            ++lineCount;
        }
        layout.endLayout();
        if (lineCount == 0)
            broken << QString();
    }
    return broken;
}

QStringList TextLayer::shownLines() const
{
    return lines(m_text, m_font, m_fontSize, m_wrapWidth.value_or(bounds().width()), m_wrap);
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
    painter.drawText(QRectF(QPointF(0, 0), box.size()), int(m_alignment) | Qt::AlignTop, shownLines().join(QLatin1Char('\n')));
    painter.restore();
}
