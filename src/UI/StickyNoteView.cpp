/*
 * Paints a note as two flat polygons that meet along the diagonal of the fold, both worked out
 * from the widget's current size at each paint, so a resize leaves no stored shape to update.
 */
#include "UI/StickyNoteView.h"

#include "Core/ColorHex.h"
#include "Core/StickyNotePalette.h"

#include <QPainter>

StickyNoteView::StickyNoteView(QWidget* parent)
    : QWidget(parent), backgroundColor(ColorHex::fromHex(StickyNotePalette::defaultHex))
{
}

QPolygonF StickyNoteView::sheetPolygon(const QSizeF& size)
{
    const double w = size.width();
    const double h = size.height();
    // At 200 by 200 the cut runs from (180, 200) to (200, 180).
    return QPolygonF({{0, h}, {w - foldSize, h}, {w, h - foldSize}, {w, 0}, {0, 0}});
}

QPolygonF StickyNoteView::foldPolygon(const QSizeF& size)
{
    const double w = size.width();
    const double h = size.height();
    return QPolygonF({{w - foldSize, h}, {w, h - foldSize}, {w - foldSize, h - foldSize}});
}

QColor StickyNoteView::foldColor(const QColor& color)
{
    if (!color.isValid())
        return QColor(Qt::darkGray);
    const QColor rgb = color.toRgb();
    // Alpha is kept, so the fold is as translucent as the sheet: (1.0, 0.8, 0.4) becomes (0.75,
    // 0.6, 0.3).
    return QColor::fromRgbF(rgb.redF() * 0.75f, rgb.greenF() * 0.75f, rgb.blueF() * 0.75f, rgb.alphaF());
}

void StickyNoteView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor);
    painter.drawPolygon(sheetPolygon(size()));
    painter.setBrush(foldColor(backgroundColor));
    painter.drawPolygon(foldPolygon(size()));
}
