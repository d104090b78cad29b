/*
 * Holds the annotation tool settings, turns them into strokes and paints the matching mouse
 * pointers. Choosing a tool replaces the pointer and then notifies listeners, while pen,
 * highlighter and eraser settings notify through one shared helper. A drawn stroke lives in
 * m_currentStroke from beginStroke, through any continueStroke calls, until endStroke hands it
 * over or cancelStroke drops it. Text boxes and sticky notes bypass that path: const methods build
 * them whole and leave a stroke in progress alone.
 */
#include "Annotation/ToolManager.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "Core/AppNotifications.h"
#include "Core/Constants.h"
#include "Core/Logger.h"
#include "Core/StickyNotePalette.h"
#include "Core/SwiftText.h"
#include "Core/Theme.h"

namespace {

// The look beginStroke picks for a tool before it builds the stroke; text and sticky notes use a
// lineWidth of 0.
struct StrokeStyle {
    CodableColor color;
    double lineWidth;
    double opacity;
};

// Draws in the design's cursor coordinates: origin lower-left, y up.
QImage cursorCanvas(QSize size, const std::function<void(QPainter&)>& draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // QPainter cannot paint on a null image, so a failed allocation is returned as it is and
    // updateCursor falls back to the cross.
    if (image.isNull())
        return image;
    // A new QImage has uninitialised pixels; without this fill the area around the shape would
    // show arbitrary colours.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The order matters: points are flipped first and then moved down by the height, so (2, 2) on
    // a 24-high canvas lands at (2, 22). Scaling before translating would put the drawing outside
    // the image.
    painter.translate(0, size.height());
    painter.scale(1, -1);
    draw(painter);
    return image;
}

// Needs at least one point, because the first is read before the loop. With `close` false the last
// edge gets no stroke, although filling still treats the outline as closed.
QPainterPath polygonPath(std::initializer_list<QPointF> points, bool close = true)
{
    QPainterPath path;
    auto it = points.begin();
    path.moveTo(*it);
    for (++it; it != points.end(); ++it)
        path.lineTo(*it);
    if (close)
        path.closeSubpath();
    return path;
}

}  // namespace

ToolManager& ToolManager::shared()
{
    static ToolManager manager;
    return manager;
}

// The arrow is what updateCursor chooses for an empty tool, so cursor and tool agree from the
// start without calling it. Index 1 takes the second menu size.
ToolManager::ToolManager()
    : m_penColor(CodableColor::fromHex(Constants::defaultPenColor())),
      m_penSize(Constants::penSizes[1]),
      m_highlighterColor(CodableColor::fromHex(Constants::defaultHighlighterColor())),
      m_highlighterSize(Constants::highlighterSizes[1]),
      m_highlighterOpacity(Constants::defaultHighlighterOpacity),
      m_textColor(CodableColor::fromHex(Theme::Colors::black)),
      m_stickyNoteColor(CodableColor::fromHex(StickyNotePalette::defaultHex)),
      m_cursor(Qt::ArrowCursor)
{
}

void ToolManager::setCurrentTool(std::optional<ToolType> tool)
{
    m_currentTool = tool;
    // Done before the signal, so a listener that asks for currentCursor() gets the new tool's
    // shape.
    updateCursor();
    emit AppNotifications::shared().toolManagerToolChanged();
}

void ToolManager::postSettingsChanged()
{
    emit AppNotifications::shared().toolManagerSettingsChanged();
}

void ToolManager::setPenColor(const CodableColor& color)
{
    m_penColor = color;
    postSettingsChanged();
}

void ToolManager::setPenSizeValue(double size)
{
    m_penSize = size;
    postSettingsChanged();
}

void ToolManager::setHighlighterColor(const CodableColor& color)
{
    m_highlighterColor = color;
    postSettingsChanged();
}

void ToolManager::setHighlighterSizeValue(double size)
{
    m_highlighterSize = size;
    postSettingsChanged();
}

void ToolManager::setHighlighterOpacity(double opacity)
{
    m_highlighterOpacity = opacity;
    postSettingsChanged();
}

void ToolManager::setEraserSize(double size)
{
    m_eraserSize = size;
    postSettingsChanged();
}

void ToolManager::setPenSize(int index)
{
    // A valid index goes through setPenSizeValue and so notifies; an invalid one changes nothing
    // and sends nothing.
    if (index >= 0 && std::size_t(index) < Constants::penSizes.size())
        setPenSizeValue(Constants::penSizes[std::size_t(index)]);
}

void ToolManager::setHighlighterSize(int index)
{
    if (index >= 0 && std::size_t(index) < Constants::highlighterSizes.size())
        setHighlighterSizeValue(Constants::highlighterSizes[std::size_t(index)]);
}

// Copies the tool's present style into a new stroke, so later setting changes do not alter a
// stroke already begun. Any unfinished stroke is replaced, but without a tool the early return
// leaves m_currentStroke as it was.
void ToolManager::beginStroke(const QPointF& point)
{
    if (!m_currentTool) {
        Logger::shared().info(QStringLiteral("beginStroke: No tool selected"));
        return;
    }
    const ToolType tool = *m_currentTool;
    Logger::shared().info(QStringLiteral("beginStroke at ") + SwiftText::point(point) + QStringLiteral(" with tool ")
                          + ToolTypes::rawValue(tool));
    const auto hex = [](const QString& text) { return CodableColor::fromHex(text); };
    // All seven cases below assign a style, so these values would survive only for a number
    // outside the enum.
    StrokeStyle style{hex(QStringLiteral("#000000")), 1, 1.0};
    switch (tool) {
    case ToolType::pen: style = {m_penColor, m_penSize, 1.0}; break;
    case ToolType::highlighter: style = {m_highlighterColor, m_highlighterSize, m_highlighterOpacity}; break;
    case ToolType::eraser: style = {hex(QStringLiteral("#000000")), m_eraserSize, 1.0}; break;
    case ToolType::text: style = {m_textColor, 0, 1.0}; break;
    // The starting intensity of 10 becomes a radius of 10 * 1.5 = 15 in StrokeDrawing::blurRadius.
    case ToolType::blur: style = {hex(QStringLiteral("#888888")), m_blurIntensity, m_blurOpacity}; break;
    case ToolType::stickyNote: style = {hex(StickyNotePalette::defaultHex), 0, 1.0}; break;
    case ToolType::crop: style = {hex(QStringLiteral("#000000")), 1, 1.0}; break;
    }
    // A blur's level reaches the screen as its line width, from which the
    // renderer takes its radius; the stroke's own radius and opacity stay
    // unset, or the opacity would thin the gray shown where no image is.
    m_currentStroke = Stroke::line(tool, {point}, style.color, style.lineWidth, style.opacity);
    Logger::shared().info(QStringLiteral("Stroke created, lineWidth ") + SwiftText::number(style.lineWidth));
}

// Points arriving with no stroke in progress, such as the rest of a drag after cancelStroke, are
// dropped.
void ToolManager::continueStroke(const QPointF& point)
{
    if (m_currentStroke)
        m_currentStroke->addPoint(point);
}

std::optional<Stroke> ToolManager::endStroke()
{
    if (!m_currentStroke)
        Logger::shared().info(QStringLiteral("endStroke: No stroke to end"));
    else
        Logger::shared().info(QStringLiteral("endStroke: Stroke with %1 points").arg(m_currentStroke->points.size()));
    // Moving from an optional leaves it engaged with a moved-from stroke, so the reset is needed;
    // otherwise continueStroke would go on adding points to it.
    std::optional<Stroke> stroke = std::move(m_currentStroke);
    m_currentStroke.reset();
    return stroke;
}

// An empty `width` makes the box take the text's natural size without wrapping; an empty `height`
// beside a stored width is measured from the wrapped text.
Stroke ToolManager::createTextAnnotation(const QPointF& location, const QString& text, std::optional<double> width,
                                         std::optional<double> height) const
{
    return Stroke::textLike(ToolType::text, location, m_textColor, text, QStringLiteral("Helvetica"), m_textSize,
                            m_textIsBold, true, m_textIsUnderline, width, height);
}

Stroke ToolManager::createStickyNoteStroke(const QPointF& location, const QString& text) const
{
    Stroke stroke = Stroke::textLike(ToolType::stickyNote, location, CodableColor::fromHex(StickyNotePalette::defaultHex),
                                     text, QStringLiteral("Helvetica"), 14, false, false, false, 150, std::nullopt);
    // Set on the finished stroke, since the list type is not among the arguments passed to
    // textLike.
    stroke.listType = QStringLiteral("bullet");
    return stroke;
}

void ToolManager::updateCursor()
{
    // Covers both an empty optional and a null image, so a pointer that could not be painted still
    // becomes a usable cross.
    const auto fromImage = [](const std::optional<QImage>& image, int hotX, int hotY) {
        if (!image || image->isNull())
            return QCursor(Qt::CrossCursor);
        return QCursor(QPixmap::fromImage(*image), hotX, hotY);
    };
    if (!m_currentTool) {
        m_cursor = QCursor(Qt::ArrowCursor);
        return;
    }
    switch (*m_currentTool) {
    // Hot spots count from the top-left, y down: the nib drawn at (2, 2) in the 24-high canvas is
    // (2, 22) here.
    case ToolType::pen: m_cursor = fromImage(createPenCursorImage(), 2, 22); break;
    case ToolType::highlighter: m_cursor = fromImage(createHighlighterCursorImage(), 2, 22); break;
    case ToolType::eraser: m_cursor = fromImage(createEraserCursorImage(), 10, 10); break;
    case ToolType::text: m_cursor = QCursor(Qt::IBeamCursor); break;
    case ToolType::blur: m_cursor = QCursor(Qt::CrossCursor); break;
    case ToolType::stickyNote: m_cursor = fromImage(createStickyNoteCursorImage(), 0, 16); break;
    case ToolType::crop: m_cursor = QCursor(Qt::CrossCursor); break;
    }
}

std::optional<QImage> ToolManager::createPenCursorImage() const
{
    const QColor fill = m_penColor.qColor();
    // Capturing `fill` by reference works because cursorCanvas runs the lambda before it returns.
    QImage image = cursorCanvas({24, 24}, [&fill](QPainter& p) {
        const QPainterPath body = polygonPath({{18, 22}, {22, 18}, {8, 4}, {4, 8}});
        p.fillPath(body, fill);
        p.strokePath(body, QPen(Qt::white, 1));
        // Painted last, so the black nib covers its half of the white outline along the shared
        // edge from (4, 8) to (8, 4).
        p.fillPath(polygonPath({{4, 8}, {2, 2}, {8, 4}}), Qt::black);
    });
    return image.isNull() ? std::nullopt : std::optional(image);
}

std::optional<QImage> ToolManager::createHighlighterCursorImage() const
{
    QColor fill = m_highlighterColor.qColor();
    fill.setAlphaF(0.8f);
    QImage image = cursorCanvas({16, 32}, [&fill](QPainter& p) {
        const QPainterPath body = polygonPath({{8, 32}, {4, 20}, {4, 8}, {12, 8}, {12, 20}});
        p.fillPath(body, fill);
        p.strokePath(body, QPen(Qt::black, 1));
    });
    return image.isNull() ? std::nullopt : std::optional(image);
}

std::optional<QImage> ToolManager::createEraserCursorImage() const
{
    QImage image = cursorCanvas({20, 20}, [](QPainter& p) {
        QPainterPath circle;
        // Centred on (10, 10), the eraser's hot spot; the 1.5 outline reaches from 1.25 to 18.75
        // and so stays inside the 20-pixel canvas.
        circle.addEllipse(QRectF(2, 2, 16, 16));
        p.fillPath(circle, Qt::white);
        p.strokePath(circle, QPen(Qt::darkGray, 1.5));
    });
    return image.isNull() ? std::nullopt : std::optional(image);
}

std::optional<QImage> ToolManager::createStickyNoteCursorImage() const
{
    QImage image = cursorCanvas({20, 20}, [](QPainter& p) {
        const QPainterPath sheet = polygonPath({{2, 18}, {14, 18}, {18, 14}, {18, 2}, {2, 2}});
        p.fillPath(sheet, CodableColor::fromHex(StickyNotePalette::defaultHex).qColor());
        p.strokePath(sheet, QPen(Qt::black, 1));
        // Left open because the missing side, from (18, 14) to (14, 18), is already stroked as the
        // sheet's cut corner.
        const QPainterPath fold = polygonPath({{14, 18}, {14, 14}, {18, 14}}, false);
        p.fillPath(fold, QColor::fromRgbF(0, 0, 0, 0.1f));
        p.strokePath(fold, QPen(Qt::black, 1));
    });
    return image.isNull() ? std::nullopt : std::optional(image);
}
