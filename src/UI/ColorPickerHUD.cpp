/*
 * Draws the picker's text on a rounded, nearly opaque black panel in a window that takes neither
 * focus nor input. The rounded corners come from one of two paths: with a compositor the
 * background is translucent and paintEvent leaves the corners unpainted, without one resizeEvent
 * cuts them off with a mask. setColorText only measures; the caller has to apply the size it
 * returns.
 */
#include "UI/ColorPickerHUD.h"

#include "Platform/CompositorDetector.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

QFont hudFont()
{
    // Figures of one width, so the values do not jitter as the pointer moves.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);  // one design point is one logical pixel
    font.setWeight(QFont::Normal);
    return font;
}

}  // namespace

ColorPickerHUD::ColorPickerHUD(QWidget* owner)
    : QLabel(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                        | Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint)
{
    setObjectName(QStringLiteral("ColorPickerHUD"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without a compositor a translucent window has nothing to blend with, so the attribute is
    // left off and the mask in resizeEvent shapes the window instead.
    if (CompositorDetector::shared().isCompositing())
        setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setFont(hudFont());
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setIndent(8);
    resize(180, 60);
}

QSizeF ColorPickerHUD::setColorText(const QString& text)
{
    setText(text);
    const QFontMetricsF metrics(font());
    const QSizeF measured = metrics.boundingRect(QRectF(0, 0, 220, 100), Qt::AlignLeft, text).size();
    // The extra 16 and 10 are twice the insets of 8 and 5 that paintEvent uses, so the two must
    // change together. Text measured at 120.3 x 38.2 gives 121 + 16 = 137 by 39 + 10 = 49.
    return {std::ceil(measured.width()) + 16, std::ceil(measured.height()) + 10};
}

void ColorPickerHUD::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (CompositorDetector::shared().isCompositing())
        return;
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // A mask is made of whole pixels and follows the size, so it is built again at each resize.
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void ColorPickerHUD::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // Replaces QLabel's own painting entirely, so the label's style and indent have no effect on
    // what is drawn here.
    painter.fillPath(outline, QColor::fromRgbF(0, 0, 0, 0.85f));
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(QRectF(rect()).adjusted(8, 5, -8, -5), Qt::AlignLeft | Qt::AlignVCenter, text());
}
