#pragma once

#include <QWidget>

class QLabel;
struct GlobalRect;
class Desktop;

// The countdown bubble: a 50×50 rounded dark square showing the seconds left.
// Never takes focus or input. Without a compositor (`seeThrough` false) it
// cannot be translucent: it is cut to its rounded shape and painted solid.
class TimerWindow : public QWidget {
    Q_OBJECT
public:
    TimerWindow(int seconds, const Desktop& desktop, bool seeThrough = true);

    void updateSeconds(int seconds);
    // Centres the bubble on a rectangle in global points; the size stays.
    void centerIn(const GlobalRect& rect);

    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Desktop& desktop_;
    QLabel* label_;
    bool seeThrough_;
};
