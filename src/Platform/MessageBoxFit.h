#pragma once

#include <QObject>

class QLabel;
class QMessageBox;
class QScrollArea;

// Keeps a message box inside the screen. A message box wraps its text at
// half the screen's width and grows as tall as the text makes it, which at
// 2x on a small screen, or with a long text (the licences), runs past the
// bottom of the screen and takes the buttons with it. Where the box as Qt
// lays it out does not fit, its text is shown wider, in a scrolling part
// between the icon and the buttons; where it fits, the box is left as it is.
// It measures each time the box is shown, on the screen it is shown on.
class MessageBoxFit : public QObject {
public:
    // Watches `box` (and is owned by it); `box` has its text and buttons.
    explicit MessageBoxFit(QMessageBox* box);

    // The widest the text runs in the compact layout, for lines a reader
    // can follow.
    static constexpr int readableWidth = 640;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();
    QSize naturalSize() const;
    void showCompact(QSize room);

    QMessageBox* box_;
    QLabel* label_ = nullptr;  // the box's own text
    QScrollArea* scroll_ = nullptr;
    QLabel* text_ = nullptr;   // the same text inside scroll_
};
