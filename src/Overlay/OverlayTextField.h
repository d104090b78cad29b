#pragma once

#include <QColor>
#include <QFont>
#include <QTextEdit>

// The borderless, transparent, multi-line field in which text annotations are
// typed onto a capture. Return adds a line, Ctrl+Return commits, Escape
// discards; losing focus to another widget of the application ends editing.
class OverlayTextField : public QTextEdit {
    Q_OBJECT

public:
    explicit OverlayTextField(QWidget* parent = nullptr);

    // Shows the text as a text stroke in `font` of `size` points is drawn at
    // `zoom`: type `size` x `zoom` tall, set in from the field's edges by
    // the stroke's inset at that zoom, its lines broken as the stroke's are.
    void setTextStyle(const QFont& font, double size, QColor color, double zoom);
    double textSize() const { return textSize_; }
    QColor textColor() const { return textColor_; }
    // The room between the field's edges and its text, on every side.
    double inset() const;

    // Size of the text alone laid out unwrapped, and its height in a field
    // `width` wide.
    QSizeF measuredTextSize() const;
    double measuredHeight(double width) const;

signals:
    void commitRequested();
    void cancelRequested();
    void editingEnded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QFont font_;
    double textSize_ = 0;
    QColor textColor_;
    double zoom_ = 1;
};
