#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;

// A notice the program gives on its own where the desktop has no
// notification service to show it: a small panel in the top-right corner of
// the pointer's screen that never takes the keyboard (whatever the user types
// goes on where it went), stays above other windows, and goes by itself after
// a time long enough to read it, or at a click. Later notices stack below
// earlier ones. Its window title is the notice's title, so the window list
// and screen readers name it. Each is placed from the size its text takes
// once laid out (a long file name or a longer language widens it), inside
// the area panels leave free, and reads from the language's side.
class NoticeWindow : public QWidget {
    Q_OBJECT
public:
    // Shows a notice; it deletes itself when it goes.
    static NoticeWindow* present(const QString& title, const QString& body);
    // How long a notice of `body` stays: longer texts stay longer.
    static int lifetimeMilliseconds(const QString& body);
    static constexpr int width = 380;  // unless its text needs more

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    NoticeWindow(const QString& title, const QString& body);
    static void placeAll();

    QTimer expiry_;
    QSize placedSize_;  // the size placeAll() gave it
};
