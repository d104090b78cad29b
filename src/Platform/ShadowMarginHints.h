#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Tells the window manager and the compositor which part of a window is the
// shadow it draws itself in a clear margin (Desktop::setShadowMargin).
// Unaware of it, xfwm4 keeps the whole window, margin included, inside the
// screen, and so pushes a window at a screen's edge off the place it was put;
// picom with its shadows on shadows the whole window, margin included, a
// second, rectangular shadow around the drawn one.
//
// The window gets what client-side-decorated windows set, the margin as its
// frame extents (_GTK_FRAME_EXTENTS: window managers place and keep only the
// inner rectangle on the screen), and it and the window manager's frame
// around it ask picom for no shadow of its own (_COMPTON_SHADOW = 0, read on
// the frame). Set before the window is first mapped, again whenever the
// window manager wraps it in a new frame, and taken away with the margin.
// Does nothing off X11.
class ShadowMarginHints : public QObject, public QAbstractNativeEventFilter {
public:
    // Follows `window` from now on: its hints match its margin now and
    // whenever it is created, shown or reframed.
    static void follow(QWidget* window);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ShadowMarginHints();
    static ShadowMarginHints* instance();
    static void apply(QWidget* window);

    QList<QPointer<QWidget>> windows_;
};
