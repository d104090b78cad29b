#pragma once

#include <QColor>
#include <QTextEdit>

// The borderless, transparent, multi-line field in which text annotations are
// typed onto a capture. Return adds a line, Ctrl+Return commits, Escape
// discards; losing focus to another widget of the application ends editing.
class OverlayTextField : public QTextEdit {
    Q_OBJECT

public:
    explicit OverlayTextField(QWidget* parent = nullptr);

    // Italic Helvetica (the default sans face when missing) of `size` points.
    void setTextStyle(double size, QColor color);
    double textSize() const { return textSize_; }
    QColor textColor() const { return textColor_; }

    // Size of the text laid out unwrapped, and its height wrapped to `width`.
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
    double textSize_ = 0;
    QColor textColor_;
};
