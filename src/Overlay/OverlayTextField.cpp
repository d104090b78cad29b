#include "Overlay/OverlayTextField.h"

#include "Annotation/StrokeDrawing.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <limits>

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
    // The committed text breaks its lines at the field's width less this.
    document()->setDocumentMargin(StrokeDrawing::textFieldInset);
}

void OverlayTextField::setTextStyle(double size, QColor color)
{
    textSize_ = size;
    textColor_ = color;
    QFont font(QStringLiteral("Helvetica"));
    font.setStyleHint(QFont::SansSerif);
    // A point of the capture is one logical pixel here.
    font.setPixelSize(std::max(1, qRound(size)));
    font.setItalic(true);
    setFont(font);
    document()->setDefaultFont(font);
    QPalette colors = palette();
    colors.setColor(QPalette::Text, color);
    setPalette(colors);
    setTextColor(color);
    // Text typed so far takes the new style too.
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(color);
    all.mergeCharFormat(format);
}

QSizeF OverlayTextField::measuredTextSize() const
{
    const QFontMetricsF metrics(font());
    const QString text = toPlainText();
    const QRectF box = metrics.boundingRect(QRectF(0, 0, std::numeric_limits<int>::max(), std::numeric_limits<int>::max()),
                                            Qt::AlignLeft | Qt::AlignTop, text.isEmpty() ? QStringLiteral(" ") : text);
    return box.size();
}

double OverlayTextField::measuredHeight(double width) const
{
    const QFontMetricsF metrics(font());
    const QString text = toPlainText();
    const QRectF box = metrics.boundingRect(QRectF(0, 0, std::max(1.0, width), std::numeric_limits<int>::max()),
                                            Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere,
                                            text.isEmpty() ? QStringLiteral(" ") : text);
    return box.height();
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
