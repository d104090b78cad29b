#pragma once

#include <QColor>
#include <QCursor>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include "Annotation/ToolType.h"

#include <functional>
#include <memory>
#include <optional>

class OverlayContentViewDelegate;
class OverlayWindow;
class Layer;
class QPainter;

// The view that fills a pinned capture's window: it paints the capture scaled
// to its size (so zoom costs no second copy of the image), then the layers laid
// over it, and turns pointer events into calls on its delegate in its own
// points (origin lower-left, y up).
class OverlayContentView : public QWidget {
    Q_OBJECT

public:
    explicit OverlayContentView(QWidget* parent = nullptr);

    OverlayContentViewDelegate* delegate() const { return delegate_; }
    void setDelegate(OverlayContentViewDelegate* delegate) { delegate_ = delegate; }

    // The image shown and its size in points (pixels / scale factor).
    void setImage(const QImage& image, QSizeF pointSize);
    // Swaps in an image of the very same pixels (another form of it in
    // memory): what is on screen stays right, so nothing is repainted.
    void replaceImageKeepingPixels(const QImage& image) { image_ = image; }
    const QImage& image() const { return image_; }
    QSizeF imagePointSize() const { return imagePointSize_; }

    // Where the image is drawn, in widget coordinates; empty: the whole view.
    // A window of whole points may be a device pixel larger than the capture
    // on a scaled screen: the capture keeps its own pixels, and the rest is
    // drawn as the window's edge.
    void setContentRect(const QRectF& rect);
    QRectF contentRect() const { return contentRect_; }

    // The view's own layer, painted over the image and sized to the view:
    // the annotation layer and the badges other features add are its sublayers.
    Layer& layer() const { return *layer_; }

    // Frame styling: rounded corners, and the optional border.
    void setCornerRadius(double radius) { cornerRadius_ = radius; update(); }
    double cornerRadius() const { return cornerRadius_; }
    void setBorder(QColor color, double width);
    QColor borderColor() const { return borderColor_; }
    double borderWidth() const { return borderWidth_; }

    // What stands in, drawn inside the window, for looks that need a
    // compositor: the thin edge of the window's shadow, or the dashed edge
    // that tells a click-through (ghost) capture from a normal one.
    enum class EdgeCue { none, shadowLine, ghostDashes };
    void setEdgeCue(EdgeCue cue);
    EdgeCue edgeCue() const { return edgeCue_; }

    // The window paints the capture's shadow under this view: what the
    // capture leaves of the view (its rounded corners, a device pixel beyond
    // an edge between two points) shows that shadow, not a colour of ours.
    void setShadowBeneath(bool beneath);
    bool shadowBeneath() const { return shadowBeneath_; }

    // Chooses the cursor for the current tool (none while click-through).
    void resetCursorRects();
    // The cursor a command shows (a tool chosen from a menu, crop): it stays
    // until the pointer leaves the capture or the tool's cursor is chosen anew.
    void showCommandCursor(const QCursor& cursor);
    // The cursor of each tool over a capture.
    static QCursor cursorFor(std::optional<ToolType> tool, bool colorPickerMode);
    // A cursor from one of our named symbols, or the crosshair.
    static QCursor cursorFromSymbol(const QString& name, QPointF hotspot);

    // Where the left button last came up, in view points.
    QPointF lastReleasePoint() const { return lastReleasePoint_; }

    // Y-down widget coordinates to the view's y-up points and back.
    QPointF toViewPoint(QPointF widgetPoint) const;
    QPointF toWidgetPoint(QPointF viewPoint) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    OverlayWindow* overlay() const;
    void paintEdgeCue(QPainter& painter) const;
    void leftPress(QMouseEvent* event);

    OverlayContentViewDelegate* delegate_ = nullptr;
    QImage image_;
    QSizeF imagePointSize_;
    QRectF contentRect_;
    std::shared_ptr<Layer> layer_;
    double cornerRadius_ = 0;
    QColor borderColor_;
    double borderWidth_ = 0;
    EdgeCue edgeCue_ = EdgeCue::none;
    bool shadowBeneath_ = false;
    bool commandCursorShown_ = false;
    bool leftButtonDown_ = false;
    QPointF lastReleasePoint_;
};
