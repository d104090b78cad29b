#pragma once

#include <QCursor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <optional>
#include <variant>

class LanguageManager;
class QPainter;

// Pixel rulers over a pinned capture: two 20-point bands along the top and
// left edges whose ticks count image pixels, cyan guides dragged out of the
// bands (and dragged back into them to delete), and red markers with a small
// box giving the pointer's pixel position. Only the bands and the guides take
// the mouse; everywhere else the capture underneath gets its events, so
// drawing and moving keep working.
//
// Positions here are the view's own points with the origin at the lower-left
// corner and y growing upward, as everywhere in a capture's view; Qt's y-down
// coordinates appear only at the event and paint edges.
class RulerOverlay : public QWidget {
    Q_OBJECT

public:
    static constexpr double rulerThickness = 20;

    // The guide a drag acts on.
    struct VerticalGuide { int index; };
    struct HorizontalGuide { int index; };
    struct NewVertical {};
    struct NewHorizontal {};
    using DraggedGuide = std::variant<VerticalGuide, HorizontalGuide, NewVertical, NewHorizontal>;

    // Lies over `contentView`, follows its size and watches its pointer events.
    explicit RulerOverlay(QWidget* contentView, LanguageManager* language = nullptr);
    ~RulerOverlay() override;

    const QList<double>& verticalGuides() const { return verticalGuides_; }
    const QList<double>& horizontalGuides() const { return horizontalGuides_; }
    std::optional<QPointF> hoverPoint() const { return hoverPoint_; }

    // Image pixels per view point; shows at the next redraw.
    double pixelsPerPoint() const { return pixelsPerPoint_; }
    void setPixelsPerPoint(double pixelsPerPoint) { pixelsPerPoint_ = pixelsPerPoint; }
    // The hover markers and box (off while the colour picker runs).
    bool showsMeasurementTooltip() const { return showsMeasurementTooltip_; }
    void setShowsMeasurementTooltip(bool shows) { showsMeasurementTooltip_ = shows; }

    // Column and row of a view point, counted from the rulers' inner corner.
    QPoint measure(QPointF viewPoint) const;
    // "X: 12  Y: 34"; nothing when either measures negative.
    std::optional<QString> getMeasurement(QPointF viewPoint) const;
    // The hover box's text ("X: 12, Y: 34") for the hover point, if any.
    std::optional<QString> currentMeasurementString() const;
    // The top ruler's ticks: offsets from the inner corner in points, each
    // with its label in pixels.
    static QList<std::pair<double, int>> ticks(double length, double pixelsPerPoint);

    // Whether a press at this view point belongs to the rulers.
    bool claims(QPointF viewPoint) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointF toViewPoint(QPointF widgetPoint) const;
    double H() const { return height(); }
    void mouseDown(QPointF l);
    void mouseDragged(QPointF l);
    void mouseUp();
    void drawRulers(QPainter& painter);
    void drawGuidelines(QPainter& painter);
    void drawHoverMeasurement(QPointF p, QPainter& painter);
    void setDragCursor(Qt::CursorShape shape);
    void restoreCursor();
    LanguageManager& language() const;

    QWidget* contentView_;
    LanguageManager* language_;
    bool contentTrackedMouse_ = false;
    QList<double> verticalGuides_;
    QList<double> horizontalGuides_;
    std::optional<DraggedGuide> draggedGuide_;
    bool pressTaken_ = false;
    bool showsMeasurementTooltip_ = true;
    std::optional<QPointF> hoverPoint_;
    double pixelsPerPoint_ = 1;
    std::optional<QCursor> savedCursor_;
};
