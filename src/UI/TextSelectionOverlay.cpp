/*
 * Shows the text lines recognised in an image as boxes over the capture, and lets the user select,
 * copy or open them. The constructor builds the toolbar and then starts recognition, whose result
 * fills textRegions_. Commands and pointer handlers change the isSelected flags there, then call
 * updateStatus for the toolbar and update for a repaint. Boxes are stored normalised with y
 * growing upward and are scaled at each use, so a resize needs no new recognition; only painting
 * and toolbar placement flip them into Qt's coordinates.
 */
#include "UI/TextSelectionOverlay.h"

#include "Core/Logger.h"
#include "Platform/UrlOpener.h"
#include "UI/TextSelectionTexts.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {

const QColor systemBlue(0, 122, 255);
const QColor systemGreen(52, 199, 89);

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

}  // namespace

TextSelectionOverlay::TextSelectionOverlay(const QRect& frame, const QImage& image,
                                           std::function<void(const QString&)> onComplete,
                                           std::function<void()> onCancel, QWidget* parent, Services services)
    : QWidget(parent), onComplete_(std::move(onComplete)), onCancel_(std::move(onCancel)), services_(services)
{
    // Null services fall back to the shared ones here, before recognizeText dereferences the
    // recogniser. The factory below relies on this for its null opener.
    if (!services_.recognizer)
        services_.recognizer = &TextRecognizer::shared();
    if (!services_.opener)
        services_.opener = &UrlOpener::shared();
    // The geometry comes before setupToolbar, which chooses the toolbar's place from the view's
    // size.
    setGeometry(frame);
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, moves arrive only while a button is held, so mouseMoveEvent need not check
    // the buttons.
    setMouseTracking(false);
    setupToolbar();
    // Called by hand because the parent was set inside QWidget's constructor, when this class's
    // event() could not yet receive a ParentChange.
    hostWindowChanged();
    recognizeText(image);
}

TextSelectionViewFactory TextSelectionOverlay::overlayViewFactory()
{
    return [](const TextSelectionViewRequest& request) -> QWidget* {
        return new TextSelectionOverlay(request.frame, request.image, request.onComplete, request.onCancel,
                                        request.parent, Services{request.recognizer, nullptr});
    };
}

TextSelectionOverlay::~TextSelectionOverlay()
{
    removeWindowMoveObserver();
    // The floating panel was created without a parent, so Qt would not delete it together with
    // this view.
    closeToolbarWindow();
}

// ---- Recognition and boxes

void TextSelectionOverlay::recognizeText(const QImage& image)
{
    services_.recognizer->recognizeAsync(image, this, [this](const TextRecognitionResult& result) {
        applyRecognitionResult(result);
    });
}

void TextSelectionOverlay::applyRecognitionResult(const TextRecognitionResult& result)
{
    recognitionFinished_ = true;
    if (!result.succeeded()) {
        // The user would otherwise wait on "click to select" for ever.
        recognitionError_ = result.error;
        Logger::shared().warning(QStringLiteral("OCR Error: ") + result.error);
        // The failure text in updateStatus appears only while there are no regions, so the list is
        // emptied first.
        textRegions_.clear();
        updateStatus();
        update();
        emit recognitionFinished();
        return;
    }
    QList<TextRegion> regions;
    for (const RecognizedLine& line : result.lines) {
        // Lines without text are dropped, so an index into textRegions_ need not match one into
        // result.lines.
        if (line.text.isEmpty())
            continue;
        regions.append(TextRegion{line.text, line.boundingBox, false, detector_.firstData(line.text)});
    }
    textRegions_ = std::move(regions);
    // Must follow the assignment above, since placeToolbar reads the line boxes from textRegions_.
    placeToolbar();  // off any line it would cover
    updateStatus();
    update();
    emit recognitionFinished();
}

// Scales a box to the view but keeps y growing upward. In a 400 by 200 view, (0.25, 0.1, 0.5, 0.2)
// becomes x 100, y 20, width 200, height 40.
QRectF TextSelectionOverlay::convertNormalizedRect(const QRectF& box) const
{
    const double w = width();
    const double h = height();
    return QRectF(box.x() * w, box.y() * h, box.width() * w, box.height() * h);
}

QPointF TextSelectionOverlay::toViewPoint(QPointF qtPoint) const
{
    return QPointF(qtPoint.x(), height() - qtPoint.y());
}

// Subtracts the height as well, because the rectangle's origin moves from its lower edge to its
// upper one. In a view 200 high, y 20 with height 40 gives 200 - 20 - 40 = 140. Applying it twice
// gives the first rectangle back.
QRectF TextSelectionOverlay::toQtRect(const QRectF& viewRect) const
{
    return QRectF(viewRect.x(), height() - viewRect.y() - viewRect.height(), viewRect.width(), viewRect.height());
}

// Expects a point from toViewPoint. Where boxes overlap, the earliest in the list wins; -1 means
// no line was hit.
int TextSelectionOverlay::regionAt(QPointF p) const
{
    for (qsizetype i = 0; i < textRegions_.size(); ++i) {
        const QRectF r = convertNormalizedRect(textRegions_[i].boundingBox);
        // Half-open, so a point on the edge between two lines belongs to one.
        if (p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom())
            return int(i);
    }
    return -1;
}

// ---- Commands

QString TextSelectionOverlay::getSelectedText() const
{
    return ReadingOrder::selectedText(textRegions_);
}

void TextSelectionOverlay::selectAllRegions()
{
    for (TextRegion& region : textRegions_)
        region.isSelected = true;
    updateStatus();
    update();
}

void TextSelectionOverlay::clearSelection()
{
    for (TextRegion& region : textRegions_)
        region.isSelected = false;
    updateStatus();
    update();
}

void TextSelectionOverlay::copySelected()
{
    const bool anySelected = std::any_of(textRegions_.cbegin(), textRegions_.cend(),
                                         [](const TextRegion& r) { return r.isSelected; });
    if (!anySelected) {
        // The hint stays until the next updateStatus replaces it, and onComplete_ is not called.
        if (statusLabel_)
            statusLabel_->setText(TextSelectionTexts::text("error_no_text_selected"));
        return;
    }
    if (onComplete_)
        onComplete_(getSelectedText());
}

// Opens one link at most: the first selected line in list order that carries a URL. A refused link
// ends the search too, so no later one is tried in its place.
void TextSelectionOverlay::openSelectedData()
{
    for (const TextRegion& region : textRegions_) {
        if (!region.isSelected || !region.detectedData || !region.detectedData->url)
            continue;
        // The gate in UrlOpener refuses anything but web, mail and phone links.
        const QUrl& url = *region.detectedData->url;
        if (!services_.opener->open(url))
            // The address was read from the user's capture: the log names only its kind.
            Logger::shared().warning(QStringLiteral("Could not open a recognised ") + url.scheme() + QStringLiteral(" link"));
        return;
    }
}

void TextSelectionOverlay::cancelSelection()
{
    if (onCancel_)
        onCancel_();
}

// Derives the status line and the Open button from the regions alone, so it has to run after each
// change to them or to their flags.
void TextSelectionOverlay::updateStatus()
{
    if (!statusLabel_ || !openButton_)
        return;
    qsizetype selected = 0;
    // Points into textRegions_, so it must not outlive this call. The first selected line with
    // data decides which kind the status names.
    const TextRegion* withData = nullptr;
    for (const TextRegion& region : textRegions_) {
        if (!region.isSelected)
            continue;
        ++selected;
        if (!withData && region.detectedData)
            withData = &region;
    }
    const qsizetype total = textRegions_.size();

    QString status;
    if (!recognitionError_.isEmpty() && total == 0) {
        status = TextSelectionTexts::recognitionFailed();
    } else if (selected == 0) {
        status = TextSelectionTexts::counted("status_regions_found_format", total);
    } else if (!withData) {
        // With 2 of 5 lines selected, counted() receives 2 and arg() fills in 5.
        status = TextSelectionTexts::counted("status_selected_count_format", selected).arg(total);
    } else {
        const char* kind = "data_generic";
        if (withData->detectedData->type == DetectedDataType::link)
            kind = "data_link";
        else if (withData->detectedData->type == DetectedDataType::phoneNumber)
            kind = "data_phone";
        status = TextSelectionTexts::counted("status_selected_type_format", selected).arg(TextSelectionTexts::text(kind));
    }
    statusLabel_->setText(status);
    const bool canOpen = selected > 0 && withData;
    openButton_->setVisible(canOpen);
    openButton_->setEnabled(canOpen);
}

// ---- Drawing

void TextSelectionOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!painter.isActive())
        return;
    painter.fillRect(rect(), QColor(0, 0, 0, 77));  // dims the capture underneath

    for (const TextRegion& region : textRegions_) {
        const QRectF box = toQtRect(convertNormalizedRect(region.boundingBox));
        QColor fill, stroke;
        double lineWidth = 1;
        // Selection outranks detected data: a selected link is drawn blue, and turns green again
        // once deselected.
        if (region.isSelected) {
            fill = withAlpha(systemBlue, 0.3);
            stroke = systemBlue;
            lineWidth = 2;
        } else if (region.detectedData) {
            fill = withAlpha(systemGreen, 0.15);
            stroke = withAlpha(systemGreen, 0.6);
        } else {
            fill = withAlpha(Qt::white, 0.1);
            stroke = withAlpha(Qt::white, 0.5);
        }
        painter.fillRect(box, fill);
        painter.setPen(QPen(stroke, lineWidth));
        // Keeps drawRect to the outline, as the translucent fill is already down and a second one
        // would darken it.
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
    }

    // Drawn after the boxes, so the band lies on top of them.
    if (isDragging_) {
        const QRectF band = toQtRect(rubberBandRect());
        painter.fillRect(band, withAlpha(systemBlue, 0.2));
        QPen pen(systemBlue, 1);
        pen.setDashPattern({4, 4});
        pen.setDashOffset(0);
        painter.setPen(pen);
        painter.drawRect(band);
    }
}

QRectF TextSelectionOverlay::rubberBandRect() const
{
    // The smaller coordinates and absolute differences keep the size from going negative,
    // whichever way the pointer went. From (120, 80) to (40, 100) the band is x 40, y 80, width
    // 80, height 20. It has y growing upward, so mouseMoveEvent can compare it directly with the
    // scaled boxes.
    return QRectF(std::min(dragStartPoint_.x(), dragCurrentPoint_.x()),
                  std::min(dragStartPoint_.y(), dragCurrentPoint_.y()),
                  std::abs(dragCurrentPoint_.x() - dragStartPoint_.x()),
                  std::abs(dragCurrentPoint_.y() - dragStartPoint_.y()));
}
