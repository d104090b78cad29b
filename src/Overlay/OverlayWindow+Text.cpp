// In-place text entry: typing a text annotation onto the capture, and editing one.
#include "Overlay/OverlayWindow.h"

#include "Annotation/AnnotationLayer.h"
#include "Annotation/StrokeDrawing.h"
#include "Core/DebugLogger.h"
#include "Core/SwiftText.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayGeometry.h"
#include "Overlay/OverlayToolState.h"
#include "Overlay/OverlayTextField.h"

#include <cmath>

QRectF OverlayWindow::textFieldFrame() const
{
    const QRect g = activeTextField_->geometry();
    return {double(g.x()), double(overlayView_->height() - g.y() - g.height()), double(g.width()), double(g.height())};
}

void OverlayWindow::setTextFieldFrame(const QRectF& viewFrame)
{
    const double top = overlayView_->height() - (viewFrame.y() + viewFrame.height());
    activeTextField_->setGeometry(QRectF(viewFrame.x(), top, viewFrame.width(), viewFrame.height()).toRect());
}

void OverlayWindow::setStrokeHidden(const QUuid& id, bool hidden)
{
    if (const std::shared_ptr<Layer> layer = annotationLayer_->layerForStroke(id))
        layer->setHidden(hidden);
    overlayView_->update();
}

void OverlayWindow::startTextEntry(QPointF point, const std::optional<Stroke>& existingStroke)
{
    if (activeTextField_)
        commitTextEntry();
    OverlayToolState& tools = toolState();
    const double size = existingStroke && existingStroke->fontSize ? *existingStroke->fontSize : tools.textSize();
    const CodableColor color = existingStroke ? existingStroke->color : tools.textColor();

    auto* field = new OverlayTextField(overlayView_);
    activeTextField_ = field;
    styleActiveTextField(size, color.qColor());
    if (existingStroke && existingStroke->text)
        field->setPlainText(*existingStroke->text);

    const std::optional<double> storedWidth = existingStroke ? existingStroke->width : std::nullopt;
    // An edited annotation opens as wide as it was typed. Where a crop has
    // since brought the capture's right edge close, its field slides left
    // instead of squeezing the words a few letters to a line.
    const double x = storedWidth ? std::min(point.x(), std::max(0.0, overlayView_->width() - OverlayGeometry::kTextFieldMargin
                                                                        - *storedWidth * metadata_.zoom))
                                 : point.x();
    const double width = OverlayGeometry::textFieldWidth(overlayView_->width(), x, storedWidth, metadata_.zoom);
    const double height = std::max(OverlayGeometry::kTextFieldMinimumHeight * metadata_.zoom,
                                   std::ceil(field->measuredHeight(width) + 2 * field->inset()));
    // A new field hangs from the pressed point. An edited annotation is
    // stored by its lower-left corner, so its field sits on that corner:
    // opening it and committing unchanged must not move it.
    const double bottom = existingStroke ? point.y() : point.y() - height;
    setTextFieldFrame(OverlayGeometry::textFieldKeptInView(QRectF(x, bottom, width, height), overlayView_->size()));

    connect(field, &OverlayTextField::commitRequested, this, &OverlayWindow::commitTextEntry);
    connect(field, &OverlayTextField::editingEnded, this, &OverlayWindow::commitTextEntry);
    connect(field, &OverlayTextField::cancelRequested, this, &OverlayWindow::cancelTextEntry);
    connect(field, &QTextEdit::textChanged, this, &OverlayWindow::growActiveTextField);
    field->show();
    field->setFocus(Qt::OtherFocusReason);
    field->moveCursor(QTextCursor::End);

    editedStroke_ = existingStroke;
    editFieldStartOrigin_ = textFieldFrame().topLeft();
    if (existingStroke) {
        // The field shows the text while it is edited; the annotation stays in
        // layer and record, only out of sight, until the edit ends.
        setStrokeHidden(existingStroke->id(), true);
        tools.setTextColor(color);
        tools.setTextSize(size);
    }
    DebugLogger::shared().log(QStringLiteral("Started text entry at ") + SwiftText::point(point));
}

// The field shows the text as the stroke it commits will draw it at this
// zoom: in the stroke's font, its type and insets zoomed, so every line it
// shows is the stroke's line, in place.
void OverlayWindow::styleActiveTextField(double size, const QColor& color)
{
    const QFont font = StrokeDrawing::textFont(toolState().createTextAnnotation(QPointF(), QString(), 0, 0));
    activeTextField_->setTextStyle(font, size, color, metadata_.zoom);
}

void OverlayWindow::growActiveTextField()
{
    if (!activeTextField_)
        return;
    const QRectF frame = textFieldFrame();
    const double top = frame.y() + frame.height();
    const double zoom = metadata_.zoom;
    double width = OverlayGeometry::grownTextFieldWidth(overlayView_->width(), frame.x(),
                                                        activeTextField_->measuredTextSize().width(), zoom);
    // An annotation being edited keeps its left edge: it wraps within the
    // room it has rather than creep left at each edit.
    if (editedStroke_)
        width = std::min(width, std::max(0.0, overlayView_->width() - OverlayGeometry::kTextFieldMargin - frame.x()));
    const double height = OverlayGeometry::grownTextFieldHeight(activeTextField_->measuredHeight(width), zoom);
    // It grows right and down from where it was opened; at the capture's
    // right or bottom edge it grows left or up instead, so every line it
    // holds, and the annotation it becomes, stay in sight.
    QRectF grown = OverlayGeometry::textFieldKeptInView(QRectF(frame.x(), top - height, width, height), overlayView_->size());
    if (editedStroke_)
        grown.moveLeft(frame.x());
    setTextFieldFrame(grown);
}

void OverlayWindow::zoomActiveTextField(const QRectF& oldFieldFrame, const QRectF& oldLayerFrame)
{
    if (!activeTextField_)
        return;
    const QRectF layerFrame(annotationLayer_->frame().topLeft(), annotationLayer_->bounds().size());
    const auto moved = [&](QPointF viewPoint) {
        return OverlayGeometry::denormalizedPoint(OverlayGeometry::normalizedPoint(viewPoint, oldLayerFrame), layerFrame);
    };
    const QRectF& frame = oldFieldFrame;
    const QPointF topLeft = moved(QPointF(frame.x(), frame.y() + frame.height()));
    const double scale = oldLayerFrame.width() > 0 ? layerFrame.width() / oldLayerFrame.width() : 1.0;
    const double width = frame.width() * scale;
    editFieldStartOrigin_ = moved(editFieldStartOrigin_);
    styleActiveTextField(activeTextField_->textSize(), activeTextField_->textColor());
    setTextFieldFrame(QRectF(topLeft.x(), topLeft.y() - frame.height(), width, frame.height()));
    growActiveTextField();
}

void OverlayWindow::commitTextEntry()
{
    if (!activeTextField_)
        return;
    // Detach first: removing the field takes its focus away, and that end of
    // editing must not commit a second time.
    OverlayTextField* field = activeTextField_;
    activeTextField_ = nullptr;
    const std::optional<Stroke> edited = std::exchange(editedStroke_, std::nullopt);
    const QString text = field->toPlainText().trimmed();
    const QRectF frame = [&] {
        const QRect g = field->geometry();
        return QRectF(g.x(), overlayView_->height() - g.y() - g.height(), g.width(), g.height());
    }();

    if (!text.isEmpty()) {
        OverlayToolState& tools = toolState();
        const double zoom = metadata_.zoom;
        if (!edited) {
            const Stroke stroke = tools.createTextAnnotation(normalizedPoint(frame.topLeft()), text,
                                                             frame.width() / zoom, frame.height() / zoom);
            addStroke(stroke);
            DebugLogger::shared().log(QStringLiteral("Committed text annotation of %1 characters").arg(text.size()));
        } else if (text != edited->text.value_or(QString()).trimmed()) {
            // The edited annotation keeps its identifier and place in the list;
            // its corner moves only as far as the field's corner moved.
            const QPointF start = edited->points.isEmpty() ? normalizedPoint(editFieldStartOrigin_) : edited->points.first();
            const QPointF location = start + (normalizedPoint(frame.topLeft()) - normalizedPoint(editFieldStartOrigin_));
            const Stroke made = tools.createTextAnnotation(location, text, frame.width() / zoom, frame.height() / zoom);
            const Stroke replacement = Stroke::textLike(ToolType::text, location, made.color, text, made.fontName.value_or(QStringLiteral("Helvetica")),
                                                        made.fontSize.value_or(tools.textSize()), made.isBold.value_or(false),
                                                        made.isItalic.value_or(false), made.isUnderline.value_or(false),
                                                        made.width, made.height, edited->id());
            QList<Stroke> strokes = metadata_.annotations;
            for (Stroke& stroke : strokes) {
                if (stroke.id() == edited->id())
                    stroke = replacement;
            }
            replaceStrokes(strokes);
            DebugLogger::shared().log(QStringLiteral("Committed text annotation of %1 characters").arg(text.size()));
        }
        // Unchanged text (also typed and taken back again) leaves the
        // annotation exactly as it was, wherever the field has grown to.
    }
    // An edit committed empty leaves the original annotation as it was.
    if (edited)
        setStrokeHidden(edited->id(), false);
    field->hide();
    field->deleteLater();
    overlayView_->setFocus(Qt::OtherFocusReason);
    activateWindow();
    overlayView_->update();
}

void OverlayWindow::cancelTextEntry()
{
    if (!activeTextField_)
        return;
    OverlayTextField* field = activeTextField_;
    activeTextField_ = nullptr;
    if (editedStroke_)
        setStrokeHidden(editedStroke_->id(), false);
    editedStroke_.reset();
    field->hide();
    field->deleteLater();
    overlayView_->setFocus(Qt::OtherFocusReason);
    activateWindow();
}

void OverlayWindow::updateActiveTextAttributes()
{
    if (!activeTextField_)
        return;
    OverlayToolState& tools = toolState();
    styleActiveTextField(tools.textSize(), tools.textColor().qColor());
    growActiveTextField();
}
