#pragma once

#include <QColor>
#include <QPolygonF>
#include <QWidget>

// The paper of a sticky note: a sheet in the note colour whose bottom-right
// corner is cut off and shown folded over. It draws only; the note window
// handles the pointer.
class StickyNoteView : public QWidget {
public:
    explicit StickyNoteView(QWidget* parent = nullptr);

    // Set by the owner, who then repaints the view.
    QColor backgroundColor;

    static constexpr double foldSize = 20;
    // In the view's own (y-down) coordinates.
    static QPolygonF sheetPolygon(const QSizeF& size);
    static QPolygonF foldPolygon(const QSizeF& size);
    // The colour mixed a quarter of the way toward black.
    static QColor foldColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
};
