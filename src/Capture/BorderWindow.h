#pragma once

#include <QWidget>

struct GlobalRect;
class Desktop;

// The thin blue frame around the selection while the countdown runs. It
// lets every click through and draws only its outermost 2 points.
class BorderWindow : public QWidget {
    Q_OBJECT
public:
    BorderWindow(const GlobalRect& frame, const Desktop& desktop);

protected:
    void paintEvent(QPaintEvent* event) override;
};
