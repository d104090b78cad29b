#pragma once

#include "Platform/ClickThrough.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>

#include <cstdint>
#include <optional>

// Qt's WindowTransparentForInput empties the input shape of our own X window,
// but a reparenting window manager (openbox) puts a frame window around it that
// still takes the click. So the frame, and any window between ours and the
// root, gets an empty input shape too, applied again whenever the window
// manager reparents or resizes the window, and reset to the default on exit.
// A window limited to an input area gets that area on itself and on its
// frame alike, kept the same way.
//
// The frame is looked up once each time the window manager reparents the
// window. The map that follows comes while the window manager and a
// compositor keep the X server busy with the new window; asking it anything
// then would hold up the window's first drawing behind their work.
class X11ClickThrough : public ClickThrough, public QAbstractNativeEventFilter {
public:
    X11ClickThrough();
    ~X11ClickThrough() override;

    void setClickThrough(QWindow* window, bool enabled) override;
    void setInputArea(QWindow* window, const std::optional<QRect>& area) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // The input shape `window` and its ancestors get now: empty while it
    // passes input through, its area when it has one, else the default.
    void applyShape(QWindow* window);
    void applyToAncestors(std::uint32_t window, bool empty);
    void forgetClosedWindows();

    // A window between ours and the root, and where our window's top-left
    // corner lies in it.
    struct Ancestor {
        std::uint32_t id = 0;
        QPoint offset;
    };
    // The windows between `window` and the root, innermost first, as found
    // after the window's last reparenting.
    const QList<Ancestor>& ancestorsOf(std::uint32_t window);
    void installFilter();
    std::optional<QRect> areaOf(const QWindow* window) const;

    QList<QPointer<QWindow>> windows_;  // the windows that pass input through now
    struct Area {
        QPointer<QWindow> window;
        QRect rect;  // points
    };
    QList<Area> areas_;
    QHash<std::uint32_t, QList<Ancestor>> ancestors_;
    bool filterInstalled_ = false;
};
