#pragma once

#include <QList>
#include <QRect>

#include <memory>

class QSocketNotifier;
struct xcb_connection_t;

// The top-level windows the X server maps and unmaps, in the order it does
// so, seen from a connection of its own while the event loop runs. The order
// in which a program's windows leave the screen decides what a compositor
// may paint in between; a picture of the screen shows that only when the
// compositor happens to paint at the wrong moment.
class WindowMapWatch {
public:
    struct Change {
        quint32 window = 0;
        bool mapped = false;  // else unmapped
        QRect frame;          // where a window is as it is mapped
        qint64 pid = 0;       // its owner as it is mapped (_NET_WM_PID), 0 when unknown
    };

    WindowMapWatch();
    ~WindowMapWatch();
    WindowMapWatch(const WindowMapWatch&) = delete;
    WindowMapWatch& operator=(const WindowMapWatch&) = delete;

    bool ok() const { return notifier_ != nullptr; }
    // Every change the server has reported since the watch began.
    QList<Change> changes();

private:
    void read();

    xcb_connection_t* connection_ = nullptr;
    quint32 root_ = 0;
    quint32 pidAtom_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    QList<Change> changes_;
};
