#pragma once

#include <QWidget>

class QLabel;
struct GlobalRect;
class Desktop;

// The countdown bubble: a 50×50 rounded dark square showing the seconds left.
// Never takes focus or input.
class TimerWindow : public QWidget {
    Q_OBJECT
public:
    TimerWindow(int seconds, const Desktop& desktop);

    void updateSeconds(int seconds);
    // Centres the bubble on a rectangle in global points; the size stays.
    void centerIn(const GlobalRect& rect);

    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Desktop& desktop_;
    QLabel* label_;
};
