#pragma once

#include <QColor>
#include <QCursor>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class OverlayContentViewDelegate;
class OverlayWindow;
class Layer;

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
    const QImage& image() const { return image_; }
    QSizeF imagePointSize() const { return imagePointSize_; }

    // The view's own layer, painted over the image and sized to the view:
    // the annotation layer and the badges other features add are its sublayers.
    Layer& layer() const { return *layer_; }

    // Frame styling: rounded corners, and the optional border.
    void setCornerRadius(double radius) { cornerRadius_ = radius; update(); }
    double cornerRadius() const { return cornerRadius_; }
    void setBorder(QColor color, double width);
    QColor borderColor() const { return borderColor_; }
    double borderWidth() const { return borderWidth_; }

    // Chooses the cursor for the current tool (none while click-through).
    void resetCursorRects();
    // A cursor from a named symbol of the icon theme, or the crosshair.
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
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    OverlayWindow* overlay() const;
    void leftPress(QMouseEvent* event);

    OverlayContentViewDelegate* delegate_ = nullptr;
    QImage image_;
    QSizeF imagePointSize_;
    std::shared_ptr<Layer> layer_;
    double cornerRadius_ = 0;
    QColor borderColor_;
    double borderWidth_ = 0;
    bool leftButtonDown_ = false;
    QPointF lastReleasePoint_;
};
