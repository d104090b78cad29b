#pragma once

#include <QList>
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
// and screen readers name it.
class NoticeWindow : public QWidget {
    Q_OBJECT
public:
    // Shows a notice; it deletes itself when it goes.
    static NoticeWindow* present(const QString& title, const QString& body);
    // Notices on screen now, oldest first.
    static QList<NoticeWindow*> shown();

    // How long a notice of `body` stays: longer texts stay longer.
    static int lifetimeMilliseconds(const QString& body);
    static constexpr int width = 380;

    QString title() const { return windowTitle(); }
    QString body() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    NoticeWindow(const QString& title, const QString& body);
    static void placeAll();

    QLabel* body_ = nullptr;
    QTimer expiry_;
};
