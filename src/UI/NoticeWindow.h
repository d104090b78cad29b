#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class QTextEdit;

// A notice the program gives on its own where the desktop has no
// notification service to show it: a small panel in the top-right corner of
// the pointer's screen that never takes the keyboard (whatever the user types
// goes on where it went), stays above other windows, and goes by itself after
// a time long enough to read it, or at a click. Later notices stack below
// earlier ones. Its window title is the notice's title, so the window list
// and screen readers name it. Each is placed from the size its text takes
// once laid out (a long file name or a longer language widens it), inside
// the area panels leave free, and reads from the language's side.
//
// It holds any notice. A line with no place to break (a long file name)
// breaks between any two letters rather than run past the window's edge. A
// text taller than the screen's free area scrolls, by the wheel and its
// scroll bar, and by the keys once the user clicks the text, which gives the
// notice the keyboard (Escape closes it); such a notice stays while the
// pointer rests on it or it has the keyboard: the user is reading it.
class NoticeWindow : public QWidget {
    Q_OBJECT
public:
    // Shows a notice; it deletes itself when it goes.
    static NoticeWindow* present(const QString& title, const QString& body);
    // How long a notice of `body` stays: longer texts stay longer.
    static int lifetimeMilliseconds(const QString& body);
    static constexpr int width = 380;  // unless its text needs more

    // Whether its text is taller than the room it was given, and scrolls.
    bool scrolls() const { return scrolls_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NoticeWindow(const QString& title, const QString& body);
    static void placeAll();
    // Lays itself out inside `room` (logical pixels) and gives back its size.
    QSize fitInto(QSize room);
    // The width its words ask for: the widest of them, whole where the room allows.
    int widthWanted() const;
    // The height of the body's text laid out `textWidth` wide.
    int bodyHeight(int textWidth) const;
    void waitWhileRead();

    QLabel* heading_ = nullptr;
    QTextEdit* body_ = nullptr;
    QTimer expiry_;
    QSize placedSize_;  // the size placeAll() gave it
    bool scrolls_ = false;
};
