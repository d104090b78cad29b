#pragma once

#include "Platform/ClickThrough.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QPointer>

#include <cstdint>

// Qt's WindowTransparentForInput empties the input shape of our own X window,
// but a reparenting window manager (openbox) puts a frame window around it that
// still takes the click. So the frame, and any window between ours and the
// root, gets an empty input shape too, applied again whenever the window
// manager reparents or resizes the window, and reset to the default on exit.
class X11ClickThrough : public ClickThrough, public QAbstractNativeEventFilter {
public:
    X11ClickThrough();
    ~X11ClickThrough() override;

    void setClickThrough(QWindow* window, bool enabled) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void applyToAncestors(std::uint32_t window, bool empty);
    void forgetClosedWindows();

    QList<QPointer<QWindow>> windows_;  // the windows that pass input through now
    bool filterInstalled_ = false;
};
