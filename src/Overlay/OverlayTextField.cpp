#include "Overlay/OverlayTextField.h"

#include "Annotation/StrokeDrawing.h"
#include "Platform/TextLayer.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

OverlayTextField::OverlayTextField(QWidget* parent) : QTextEdit(parent)
{
    setFrameStyle(QFrame::NoFrame);
    setAcceptRichText(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAnywhere);
    setAlignment(Qt::AlignLeft);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Window, Qt::transparent);
    setPalette(colors);
    setTextStyle(font(), 16, Qt::black, 1);
}

void OverlayTextField::setTextStyle(const QFont& font, double size, QColor color, double zoom)
{
    font_ = font;
    textSize_ = size;
    textColor_ = color;
    zoom_ = zoom;
    // Laid out exactly as the committed stroke's layer lays its text out.
    TextLayer::setUpDocument(*document(), font, size * zoom, inset(), TextLayer::Wrap::anywhere);
    const QFont sized = document()->defaultFont();
    setFont(sized);
    QPalette colors = palette();
    colors.setColor(QPalette::Text, color);
    setPalette(colors);
    setTextColor(color);
    // Text typed so far takes the new style too.
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setFont(sized);
    format.setForeground(color);
    all.mergeCharFormat(format);
}

double OverlayTextField::inset() const
{
    return StrokeDrawing::textFieldInset * zoom_;
}

QSizeF OverlayTextField::measuredTextSize() const
{
    const double room = 2 * inset();
    const QSizeF box = TextLayer::boxSize(toPlainText(), font_, textSize_ * zoom_, inset(), TextLayer::Wrap::anywhere,
                                          std::nullopt);
    return QSizeF(box.width() - room, box.height() - room);
}

double OverlayTextField::measuredHeight(double width) const
{
    return TextLayer::boxSize(toPlainText(), font_, textSize_ * zoom_, inset(), TextLayer::Wrap::anywhere, width).height()
        - 2 * inset();
}

void OverlayTextField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (event->modifiers() & Qt::ControlModifier)
            emit commitRequested();
        else
            textCursor().insertText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        emit cancelRequested();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void OverlayTextField::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    // Switching to another program or opening a menu is no end of editing;
    // the field keeps its text until the user comes back.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        emit editingEnded();
}

// The text edit leaves a right press unaccepted, so it went on to the
// capture under the field, which opened its own menu over the field's edit
// menu. Every press inside the field stays with the field.
void OverlayTextField::mousePressEvent(QMouseEvent* event)
{
    QTextEdit::mousePressEvent(event);
    event->accept();
}

void OverlayTextField::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTextEdit::mouseDoubleClickEvent(event);
    event->accept();
}
