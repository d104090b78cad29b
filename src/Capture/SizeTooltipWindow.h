#pragma once

#include <QLabel>
#include <QWidget>

// The small dark label next to the pointer that shows the selection's size.
// It never takes input or focus.
class SizeTooltipWindow : public QWidget {
    Q_OBJECT
public:
    SizeTooltipWindow();

    QLabel* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_;
};
