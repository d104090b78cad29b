#pragma once

#include <QKeyCombination>
#include <QObject>

#include <cstdint>

// System-wide key combinations: a combination is grabbed under an id, and a
// press of it, whichever program is in front, is reported as pressed(id) on the
// GUI thread. A combination another program already holds is refused.
class HotkeyGrabber : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The grabber of this desktop (X11 key grabs on the root window).
    static HotkeyGrabber& shared();

    // False when the desktop refused the combination (held by another client,
    // or a key this keyboard does not have).
    virtual bool grab(std::uint32_t id, QKeyCombination combination) = 0;
    virtual void ungrab(std::uint32_t id) = 0;
    // False when presses cannot be delivered at all (no X11 connection).
    virtual bool canDeliverPresses() const = 0;

Q_SIGNALS:
    void pressed(std::uint32_t id);
};

