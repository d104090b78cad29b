#pragma once

#include "Overlay/TextSelectionViewFactory.h"
#include "Platform/GlobalGeometry.h"
#include "Platform/TextRecognizer.h"
#include "Utilities/DataDetector.h"
#include "Utilities/TextRegion.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <QLabel>
#include <QPushButton>

class QDrag;
class QMimeData;
class UrlOpener;

// What the text-selection view talks to; null members mean the program-wide
// instances.
struct TextSelectionServices {
    TextRecognizer* recognizer = nullptr;
    UrlOpener* opener = nullptr;
};

// The layer in which the user selects recognised text on a pinned capture.
//
// It dims the capture, recognises its text once (off the GUI thread), outlines
// every line and lets the user select lines by click, Ctrl-click and rubber
// band, then copy them (handed to onComplete, never to the clipboard), open a
// detected link or number, drag them out as plain text, or cancel. A toolbar
// with a status line offers the same commands: inside the view where it fits
// whole without covering a recognised line, else in a floating panel under
// (or above) the host window, kept on the host's screen.
//
// Coordinates: the view's own points are y-up from its lower-left corner, and
// the image is assumed to fill the view exactly. Qt's y-down positions appear
// only at the paint and event edges.
class TextSelectionOverlay : public QWidget {
    Q_OBJECT
public:
    using Services = TextSelectionServices;
    using DragRunner = std::function<Qt::DropAction(QDrag&, Qt::DropActions)>;

    // The least room the toolbar leaves between itself and the view's edges
    // when it sits inside.
    static constexpr int internalToolbarMargin = 10;
    // The toolbar's least size; it grows to what the buttons' and the status
    // line's texts need in the chosen language (toolbarContentSize()).
    static constexpr QSize toolbarSize{340, 44};
    static constexpr double dragOutThreshold = 5;

    // Fields
    TextSelectionOverlay(const QRect& frame, const QImage& image, std::function<void(const QString&)> onComplete,
                         std::function<void()> onCancel, QWidget* parent = nullptr, Services services = {});
    ~TextSelectionOverlay() override;
    // Builds this view for a pinned capture; installed on the overlays at start-up.
    static TextSelectionViewFactory overlayViewFactory();

    const QList<TextRegion>& textRegions() const { return textRegions_; }
    bool isDragging() const { return isDragging_; }
    QPointF dragStartPoint() const { return dragStartPoint_; }
    QPointF dragCurrentPoint() const { return dragCurrentPoint_; }
    bool potentialDrag() const { return potentialDrag_; }
    QWidget* toolbarWindow() const { return toolbarWindow_; }
    QWidget* toolbarView() const { return toolbarView_; }
    QPushButton* copyButton() const { return copyButton_; }
    QPushButton* openButton() const { return openButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QPushButton* selectAllButton() const { return selectAllButton_; }
    QLabel* statusLabel() const { return statusLabel_; }
    QSize toolbarContentSize() const { return toolbarContentSize_; }
    // The toolbar's content, inside the view or in the floating panel.
    QWidget* toolbarContent() const { return toolbarContent_; }
    bool isRecognitionFinished() const { return recognitionFinished_; }

    // Toolbar placement (toolbar file)
    void removeWindowMoveObserver();
    void windowDidMove();
    void updateToolbarPosition();
    void setupToolbar();
    QWidget* createToolbarContent();
    // Puts the toolbar inside the view or into the floating panel, whichever
    // suits the view's size and the recognised lines now; after the first
    // recognition and whenever the view is resized.
    void placeToolbar();
    void setupInternalToolbar();
    void setupExternalToolbar();
    // Where the toolbar's frame goes inside a view of `view` size, in Qt's
    // coordinates: centred 10 above the bottom edge, else 10 below the top
    // edge where a line (Qt rectangles) lies under the first; nothing when it
    // does not fit whole inside with its margins or would cover a line at both.
    static std::optional<QRect> internalToolbarFrame(QSize view, QSize toolbar, const QList<QRectF>& lines);
    // Where the floating panel's lower-left corner goes for a host window
    // frame, all in global points: centred 10 under the window, or 10 above
    // it where that would come within 50 of the bottom of the desktop or
    // leave the screen's usable area and there is room above; then moved as
    // little as needed to lie whole inside that area (`screen`, the host's
    // screen without panels).
    static GlobalPoint externalToolbarOrigin(const GlobalRect& window, const QSizeF& panel, const GlobalRect& screen);

    // Recognition and boxes
    void recognizeText(const QImage& image);
    QRectF convertNormalizedRect(const QRectF& box) const;  // view points, y up

    // Dragging text out (drag file)
    // `pointer` is where the drag crossed the threshold, in Qt widget pixels.
    void startDragSession(QPointF pointer);
    QMimeData* createDragMimeData();
    QRectF dragFrame() const;  // view points, y up
    // Runs a started drag instead of QDrag::exec (tests).
    void setDragRunner(DragRunner runner) { dragRunner_ = std::move(runner); }

    // Commands
    QString getSelectedText() const;
    void selectAllRegions();
    void clearSelection();
    void copySelected();
    void openSelectedData();
    void cancelSelection();
    void updateStatus();

signals:
    // After the recognised lines (or the failure) have been taken in.
    void recognitionFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyRecognitionResult(const TextRecognitionResult& result);
    void hostWindowChanged();
    void followHostWorkspaces();
    void closeToolbarWindow();
    QList<QRectF> recognizedLineRects() const;  // Qt's coordinates
    static QSize layOutToolbar(QWidget* container, QLabel* status, const QList<QPushButton*>& buttons,
                               int widthLimit);
    // Lays the toolbar out again to be no wider than `widthLimit` where its
    // buttons allow, when that limit changed.
    void fitToolbarInto(int widthLimit);
    int regionAt(QPointF viewPoint) const;
    QPointF toViewPoint(QPointF qtPoint) const;
    QRectF toQtRect(const QRectF& viewRect) const;
    QRectF rubberBandRect() const;

    QList<TextRegion> textRegions_;
    std::function<void(const QString&)> onComplete_;
    std::function<void()> onCancel_;
    bool isDragging_ = false;
    QPointF dragStartPoint_;
    QPointF dragCurrentPoint_;
    QPointer<QWidget> toolbarContent_;
    QPointer<QWidget> toolbarWindow_;
    QPointer<QWidget> toolbarView_;
    QPointer<QWidget> observedWindow_;
    QPointer<QPushButton> copyButton_;
    QPointer<QPushButton> openButton_;
    QPointer<QPushButton> cancelButton_;
    QPointer<QPushButton> selectAllButton_;
    QPointer<QLabel> statusLabel_;
    QSize toolbarContentSize_ = toolbarSize;
    // The toolbar's buttons in reading order, and the width it was last laid
    // out to stay within.
    QList<QPointer<QPushButton>> toolbarButtons_;
    int toolbarWidthLimit_ = 0;
    bool potentialDrag_ = false;

    Services services_;
    DataDetector detector_;
    DragRunner dragRunner_;
    bool recognitionFinished_ = false;
    QString recognitionError_;
};
