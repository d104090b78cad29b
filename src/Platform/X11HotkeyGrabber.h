#pragma once

#include "Platform/HotkeyGrabber.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QSet>
#include <QList>

struct xcb_connection_t;

// Global hotkeys on X11: each combination is grabbed on the root window four
// times (plain, with CapsLock, with NumLock, with both) so the lock keys do not
// get in the way; a grab another client holds fails with BadAccess. Presses
// arrive through a native event filter on the GUI thread.
class X11HotkeyGrabber : public HotkeyGrabber, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11HotkeyGrabber(QObject* parent = nullptr);
    ~X11HotkeyGrabber() override;

    bool grab(std::uint32_t id, QKeyCombination combination) override;
    void ungrab(std::uint32_t id) override;
    bool canDeliverPresses() const override;

private:
    struct Grab {
        std::uint32_t id;
        QList<std::uint8_t> keycodes;
        std::uint16_t modifiers;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool ensureConnection();
    std::uint16_t numLockMask();
    QList<std::uint8_t> keycodesFor(Qt::Key key);
    void ungrabKeys(const Grab& grab);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint16_t numLock_ = 0;
    bool numLockKnown_ = false;
    bool filterInstalled_ = false;
    QHash<std::uint32_t, Grab> grabs_;
    // Keys of our shortcuts that are down, and the latest release, to tell
    // auto-repeat from a new press.
    QSet<std::uint8_t> heldKeycodes_;
    struct Release {
        std::uint8_t keycode = 0;
        std::uint32_t time = 0;
    } lastRelease_;
};
