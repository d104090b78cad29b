/*
 * Builds a note as a container with three layers, added in order: the sheet, the folded corner,
 * then the text. Width, height and font size are scaled by the zoom, and the outlines are drawn
 * from 0,0, so the note's position lies in the container's frame alone. A rebuild makes a whole
 * new note and moves its parts into the existing container, which leaves creation as the one place
 * that decides the look.
 */
#include "Annotation/Tools/StickyNoteTool.h"

#include <algorithm>

#include "Annotation/StrokeDrawing.h"
#include "Platform/ShapeLayer.h"
#include "Platform/TextLayer.h"

QString StickyNoteTool::formatText(const std::optional<QString>& text, const std::optional<QString>& listType)
{
    if (text && !text->isEmpty())
        return *text;
    // Reached only with absent or empty text, so text of the user's own gets no prefix here. An
    // absent list type equals neither string and ends in the empty result.
    if (listType == QStringLiteral("bullet"))
        return QStringLiteral("• ");
    if (listType == QStringLiteral("number"))
        return QStringLiteral("1. ");
    return {};
}

std::shared_ptr<Layer> StickyNoteTool::createLayer(const Stroke& stroke, const QRectF& rect, double zoom,
                                                   const QImage&) const
{
    const double scale = mainScreenScale();
    auto container = std::make_shared<Layer>();
    container->setContentsScale(scale);

    // A stroke without points is still drawn, at the spot in rect that (0, 0) maps to.
    const QPointF origin = denormalizedPoint(stroke.points.isEmpty() ? QPointF(0, 0) : stroke.points.first(), rect);
    const double width = stroke.width.value_or(150) * zoom;
    const double fontSize = stroke.fontSize.value_or(14) * zoom;
    const QFont font = StrokeDrawing::resolveFont(stroke.fontName.value_or(QStringLiteral("Helvetica")),
                                                  stroke.isBold.value_or(false), false, false);
    const QString text = formatText(stroke.text, stroke.listType);
    double height = 0;
    if (stroke.height) {
        height = *stroke.height * zoom;
    } else {
        const double measured =
            TextLayer::wrappedBounds(text, font, fontSize, width - 2 * kTextPadding).height();
        // The note grows with its text but is never lower than 0.8 of its width. At width 150 and
        // zoom 1 the text wraps at 130 and the least height is 120, so text taller than 100 makes
        // it grow.
        height = std::max(measured + 2 * kTextPadding, width * 0.8);
    }
    container->setFrame(QRectF(origin, QSizeF(width, height)));
    const QRectF bounds = container->bounds();
    const double fold = 20 * zoom;

    auto sheet = std::make_shared<ShapeLayer>();
    sheet->setFrame(bounds);
    sheet->setCornerRadius(2);
    sheet->setFillColor(stroke.color.qColor());
    QPainterPath outline;
    outline.moveTo(0, 0);
    outline.lineTo(width, 0);
    // The outline cuts one corner off: for a note of 150 by 120 with a fold of 20, from (150, 100)
    // to (130, 120). The triangle below shares that edge, so both have to use the same fold.
    outline.lineTo(width, height - fold);
    outline.lineTo(width - fold, height);
    outline.lineTo(0, height);
    outline.closeSubpath();
    sheet->setPath(outline);
    sheet->setShadowColor(Qt::black);
    sheet->setShadowOpacity(0.3);
    sheet->setShadowOffset(QSizeF(2, -2));
    sheet->setShadowRadius(4);
    container->addSublayer(sheet);

    auto corner = std::make_shared<ShapeLayer>();
    corner->setFrame(bounds);
    QPainterPath triangle;
    triangle.moveTo(width, height - fold);
    triangle.lineTo(width - fold, height - fold);
    triangle.lineTo(width - fold, height);
    triangle.closeSubpath();
    corner->setPath(triangle);
    corner->setFillColor(QColor::fromRgbF(0, 0, 0, 0.1f));
    container->addSublayer(corner);

    auto textLayer = std::make_shared<TextLayer>();
    textLayer->setContentsScale(scale);
    textLayer->setText(text);
    textLayer->setFont(font, fontSize);
    textLayer->setForegroundColor(Qt::black);
    textLayer->setWrapped(true);
    textLayer->setAlignment(Qt::AlignLeft);
    // The inset has to match the padding used for measuring, or the text would wrap at another
    // width than the height was computed for.
    textLayer->setFrame(bounds.adjusted(kTextPadding, kTextPadding, -kTextPadding, -kTextPadding));
    container->addSublayer(textLayer);
    return container;
}

void StickyNoteTool::rebuildLayer(Layer& layer, const Stroke& stroke, const QRectF& rect, double zoom,
                                  const QImage& backgroundImage) const
{
    // The old parts go first, or the new ones would pile up on them. The container itself stays
    // the same object.
    layer.removeAllSublayers();
    const std::shared_ptr<Layer> note = createLayer(stroke, rect, zoom, backgroundImage);
    layer.setFrame(note->frame());
    const auto parts = note->sublayers();  // copy: adding moves them out of `note`
    for (const auto& part : parts)
        layer.addSublayer(part);
}
