#pragma once

#include <QLabel>
#include <QWidget>

// The small dark label next to the pointer that shows the selection's size.
// It never takes input or focus. Without a compositor (`seeThrough` false)
// it is cut to its rounded shape, whose clear corners would paint black.
class SizeTooltipWindow : public QWidget {
    Q_OBJECT
public:
    explicit SizeTooltipWindow(bool seeThrough = true);

    QLabel* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* label_;
    bool seeThrough_;
};
