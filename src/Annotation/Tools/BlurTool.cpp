/*
 * Renders a blur stroke as a container layer holding at most one rounded patch, filled with
 * blurred capture pixels or a plain placeholder colour. Creating and rebuilding share makePatch;
 * both ignore the zoom.
 */
#include "Annotation/Tools/BlurTool.h"

#include "Annotation/StrokeDrawing.h"
#include "Core/Logger.h"
#include "Core/SwiftText.h"

// With fewer than two points the container comes back empty rather than null.
std::shared_ptr<Layer> BlurTool::createLayer(const Stroke& stroke, const QRectF& rect, double,
                                             const QImage& backgroundImage) const
{
    auto container = std::make_shared<Layer>();
    container->setFrame(rect);
    if (auto patch = makePatch(stroke, rect, backgroundImage, true))
        container->addSublayer(patch);
    return container;
}

void BlurTool::rebuildLayer(Layer& layer, const Stroke& stroke, const QRectF& rect, double,
                            const QImage& backgroundImage) const
{
    // The patch depends on `rect` and the image, so it is made anew; without this removal patches
    // would pile up.
    layer.removeAllSublayers();
    if (auto patch = makePatch(stroke, rect, backgroundImage, false))
        layer.addSublayer(patch);
}

std::shared_ptr<Layer> BlurTool::makePatch(const Stroke& stroke, const QRectF& rect, const QImage& backgroundImage,
                                           bool logFailures) const
{
    if (stroke.points.size() < 2)
        return nullptr;
    const QRectF area = StrokeDrawing::blurArea(stroke, rect);
    auto patch = std::make_shared<Layer>();
    patch->setFrame(area);
    patch->setCornerRadius(kCornerRadius);
    // Clips the contents to the rounded corners.
    patch->setMasksToBounds(true);

    if (backgroundImage.isNull()) {
        patch->setBackgroundColor(StrokeDrawing::blurPlaceholderColor(stroke));
        return patch;
    }
    const QImage blurred = StrokeDrawing::blurredPatch(backgroundImage, rect, area, StrokeDrawing::blurRadius(stroke));
    if (blurred.isNull()) {
        // Only createLayer asks for this message, so repeated layouts do not repeat it.
        if (logFailures) {
            const double scaleX = backgroundImage.width() / std::max(rect.width(), 1.0);
            const double scaleY = backgroundImage.height() / std::max(rect.height(), 1.0);
            // Flips y for the log: in a 100-point layer over a 200-pixel image, an area from y 10
            // to 30 starts at (100 - 30) * 2 = 140 and is 40 high.
            const QRectF crop(area.x() * scaleX, (rect.height() - area.bottom()) * scaleY, area.width() * scaleX,
                              area.height() * scaleY);
            Logger::shared().error(QStringLiteral("Blur Cropping Failed. Rect: ") + SwiftText::rect(crop)
                                   + QStringLiteral(", Image: ") + QString::number(backgroundImage.width())
                                   + u'x' + QString::number(backgroundImage.height()));
        }
        patch->setBackgroundColor(StrokeDrawing::blurPlaceholderColor(stroke));
        return patch;
    }
    patch->setContents(blurred);
    return patch;
}
