#pragma once

#include "Platform/GlobalGeometry.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class Desktop;
class SelectionViewDelegate;

// Covers one display during a region selection: dims everything outside the
// selection, outlines it (a black line under white dashes that can march)
// and marks its corners. The selection is kept in global points; the view
// converts it to its own coordinates only when it paints.
class SelectionView : public QWidget {
    Q_OBJECT
public:
    // `screenFrame` is the frame of the display this view covers, in global points.
    SelectionView(const GlobalRect& screenFrame, const Desktop& desktop, QWidget* parent = nullptr);
    ~SelectionView() override;

    SelectionViewDelegate* delegate() const { return delegate_; }
    void setDelegate(SelectionViewDelegate* delegate) { delegate_ = delegate; }

    // A width or height of 0 or less shows no selection. Setting it does not
    // repaint; the writer calls update() or repaint().
    const GlobalRect& selectionRect() const { return selectionRect_; }
    void setSelectionRect(const GlobalRect& rect) { selectionRect_ = rect; }
    // Sets the selection and repaints only what it changes (the dimming
    // between the old and the new rectangle, and both outlines): at once
    // when `now`, else at the next paint.
    void showSelection(const GlobalRect& rect, bool now);

    // A picture of the display to paint under the dimming. Without a
    // compositor a translucent window shows black, so the panel then paints
    // what the display showed instead of relying on see-through.
    void setBackdrop(const QImage& image) { backdrop_ = image; }
    bool hasBackdrop() const { return !backdrop_.isNull(); }
    const QImage& backdrop() const { return backdrop_; }
    // What lies over everything outside the selection.
    static QColor dimming();
    // Forgets the selection, the backdrop and the delegate, for a panel that
    // waits hidden for the next selection.
    void reset();

    void startMarchingAnts();
    void stopMarchingAnts();
    double lineDashPhase() const { return lineDashPhase_; }
    bool isSelecting() const { return isSelecting_; }

    // The selection in this view's own coordinates (Qt, y down).
    QRectF selectionInView() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The view shows no focus; QWidget's own handlers repaint the whole
    // display when the panel takes the keyboard, just after it first paints.
    void focusInEvent(QFocusEvent*) override {}
    void focusOutEvent(QFocusEvent*) override {}

private:
    GlobalPoint globalPoint(const QMouseEvent* event) const;
    void drawCornerHandles(QPainter& painter, const QRectF& rect) const;
    // Where the outline and the corner handles of `selection` paint.
    QRegion outlineRegion(const QRectF& selection) const;

    const Desktop& desktop_;
    GlobalRect screenFrame_;
    SelectionViewDelegate* delegate_ = nullptr;
    GlobalRect selectionRect_;
    bool isSelecting_ = false;
    QTimer* marchTimer_ = nullptr;
    double lineDashPhase_ = 0;
    QImage backdrop_;
};
