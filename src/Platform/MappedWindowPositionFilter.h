#pragma once

#include <QAbstractNativeEventFilter>

// Keeps Qt's idea of where a top-level window sits in step with the X server
// once the window manager has mapped it.
//
// openbox (and other reparenting window managers) place a new window's frame
// after Qt has already asked the server where the window is, and send no
// synthetic ConfigureNotify for that first placement. Now and then Qt then
// believes a capture sits at (0, 0) while it is shown where it was put, and
// every move, zoom or menu placed from that origin lands in the wrong spot.
// When one of our windows is mapped this asks the server once more and, when
// Qt is wrong, sets the server's position again so Qt hears of it.
class MappedWindowPositionFilter : public QAbstractNativeEventFilter {
public:
    // Installs the filter on the application when it runs on X11; once.
    static void install();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
};
