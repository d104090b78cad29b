#pragma once

#include "Platform/ClickThrough.h"

#include <QAbstractNativeEventFilter>
#include <QList>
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
    void installFilter();
    std::optional<QRect> areaOf(const QWindow* window) const;

    QList<QPointer<QWindow>> windows_;  // the windows that pass input through now
    struct Area {
        QPointer<QWindow> window;
        QRect rect;  // points
    };
    QList<Area> areas_;
    bool filterInstalled_ = false;
};
