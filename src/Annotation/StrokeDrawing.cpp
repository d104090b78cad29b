#include "Annotation/StrokeDrawing.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <mutex>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "Annotation/AnnotationToolRegistry.h"
#include "Platform/GaussianBlur.h"
#include "Platform/TextLayer.h"

namespace StrokeDrawing {

namespace {

QPointF mapped(const QPointF& point, const QRectF& rect)
{
    return QPointF(point.x() * std::abs(rect.width()), point.y() * std::abs(rect.height()));
}

}  // namespace

void draw(QPainter& painter, const Stroke& stroke, const QSizeF& layerSize, const QImage* background, double zoom)
{
    const AnnotationTool* tool = AnnotationToolRegistry::shared().tool(stroke.toolType);
    if (!tool)
        return;
    const QRectF rect(QPointF(0, 0), layerSize);
    const std::shared_ptr<Layer> layer = tool->createLayer(stroke, rect, zoom, background ? *background : QImage());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(0, layerSize.height());
    painter.scale(1, -1);
    layer->render(painter);
    painter.restore();
}

void drawAll(QPainter& painter, const QList<Stroke>& strokes, const QSizeF& layerSize, const QImage* background,
             double zoom)
{
    for (const Stroke& stroke : strokes)
        draw(painter, stroke, layerSize, background, zoom);
}

QPainterPath penPath(const QList<QPointF>& points, const QRectF& rect, double lineWidth)
{
    QPainterPath path;
    const qsizetype n = points.size();
    if (n == 0)
        return path;
    path.reserve(int(3 * n + 2));  // a move, then three elements per curve
    const QPointF first = mapped(points.first(), rect);
    path.moveTo(first);
    if (n == 1) {
        path.addEllipse(QRectF(first.x() - lineWidth / 2, first.y() - lineWidth / 2, lineWidth, lineWidth));
        return path;
    }
    if (n == 2) {
        QPointF end = mapped(points.at(1), rect);
        // QPainterPath drops a line to its own start, but a click-and-release
        // must still leave a dot: keep a piece too short to see.
        if (end == first)
            end.rx() += 1e-3;
        path.lineTo(end);
        return path;
    }
    QPointF previous = first;
    for (qsizetype i = 1; i < n; ++i) {
        const QPointF current = mapped(points.at(i), rect);
        path.quadTo(previous, (previous + current) / 2);
        previous = current;
    }
    path.lineTo(previous);
    return path;
}

namespace {

// Whether `family` is installed, or stands for an installed metric twin
// through fontconfig (Helvetica is Nimbus Sans on most Linux systems); a
// name that only falls through to the default face counts as missing.
bool familyAvailable(const QString& family)
{
    static std::mutex mutex;
    static QHash<QString, bool> known;
    const std::scoped_lock lock(mutex);
    const auto it = known.constFind(family);
    if (it != known.cend())
        return *it;
    bool available = QFontDatabase::hasFamily(family);
    if (!available && !family.isEmpty()) {
        const QString resolved = QFontInfo(QFont(family)).family();
        const QString fallback = QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
        available = resolved != fallback && QFontDatabase::hasFamily(resolved);
    }
    known.insert(family, available);
    return available;
}

}  // namespace

QFont resolveFont(const QString& family, bool bold, bool italic, bool underline)
{
    QFont font = familyAvailable(family) ? QFont(family) : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

QFont textFont(const Stroke& stroke)
{
    return resolveFont(stroke.fontName.value_or(QStringLiteral("Helvetica")), stroke.isBold.value_or(false),
                       stroke.isItalic.value_or(false), stroke.isUnderline.value_or(false));
}

double textPixelSize(const Stroke& stroke, double zoom)
{
    return stroke.fontSize.value_or(24) * zoom;
}

QSizeF textBoxSize(const Stroke& stroke, double zoom)
{
    const QString text = stroke.text.value_or(QString());
    const QFont font = textFont(stroke);
    const double pixelSize = textPixelSize(stroke, zoom);
    if (!stroke.width) {
        const QSizeF natural = TextLayer::naturalSize(text, font, pixelSize);
        return QSizeF(natural.width() + 5, natural.height() + 2);
    }
    const double width = *stroke.width * zoom;
    if (stroke.height)
        return QSizeF(width, *stroke.height * zoom);
    return QSizeF(width, std::ceil(TextLayer::wrappedBounds(text, font, pixelSize, width, textWrap(stroke)).height() + 5));
}

double textInset(const Stroke& stroke, double zoom)
{
    return stroke.width && stroke.height ? textFieldInset * zoom : 0;
}

TextLayer::Wrap textWrap(const Stroke& stroke)
{
    // The field the text was typed in breaks lines at any character, and
    // its height was measured so: breaking only at spaces here would run a
    // word longer than the box past its edge, and a text of ordinary words
    // could take more lines than the box holds.
    return stroke.width ? TextLayer::Wrap::anywhere : TextLayer::Wrap::none;
}

double blurRadius(const Stroke& stroke)
{
    return stroke.blurRadius.value_or(stroke.lineWidth) * 1.5;
}

QRectF blurArea(const Stroke& stroke, const QRectF& rect)
{
    if (stroke.points.size() < 2)
        return {};
    const QPointF first = mapped(stroke.points.first(), rect);
    double minX = first.x(), maxX = first.x(), minY = first.y(), maxY = first.y();
    for (const QPointF& point : stroke.points) {
        const QPointF p = mapped(point, rect);
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

QRect blurCropRect(const QSize& imageSize, const QRectF& rect, const QRectF& area)
{
    const double scaleX = imageSize.width() / std::max(rect.width(), 1.0);
    const double scaleY = imageSize.height() / std::max(rect.height(), 1.0);
    const QRectF crop(area.x() * scaleX, (rect.height() - (area.y() + area.height())) * scaleY,
                      area.width() * scaleX, area.height() * scaleY);
    if (!(crop.width() > 0) || !(crop.height() > 0))
        return {};
    // Widen to whole pixels, then keep what lies inside the image.
    const int left = int(std::floor(crop.left()));
    const int top = int(std::floor(crop.top()));
    const int right = int(std::ceil(crop.right()));
    const int bottom = int(std::ceil(crop.bottom()));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(QRect(QPoint(0, 0), imageSize));
}

QImage blurredPatch(const QImage& image, const QRectF& rect, const QRectF& area, double radius)
{
    if (image.isNull())
        return {};
    const QRect crop = blurCropRect(image.size(), rect, area);
    if (crop.isEmpty())
        return {};
    // Blurring against clear pixels beyond the crop would fade the patch at
    // its border, and with the strong levels' radius over a line of text the
    // sharp words would show through most of it: the average is taken over
    // the crop's own pixels only, without repeating its edge ones either.
    return GaussianBlur::blurred(image.copy(crop), radius, GaussianBlur::Edges::Inside);
}

QColor blurPlaceholderColor(const Stroke& stroke)
{
    return QColor::fromRgbF(0.5, 0.5, 0.5, float(std::clamp(stroke.blurOpacity.value_or(0.8), 0.0, 1.0)));
}

}  // namespace StrokeDrawing
