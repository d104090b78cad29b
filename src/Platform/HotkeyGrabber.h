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

// A grabber for tests: records grabs, refuses the combinations it is told to,
// and reports presses on request.
class FakeHotkeyGrabber : public HotkeyGrabber {
    Q_OBJECT
public:
    using HotkeyGrabber::HotkeyGrabber;

    bool grab(std::uint32_t id, QKeyCombination combination) override;
    void ungrab(std::uint32_t id) override;
    bool canDeliverPresses() const override { return true; }

    void refuse(QKeyCombination combination) { refused_.append(combination); }
    void press(std::uint32_t id) { Q_EMIT pressed(id); }
    QList<std::pair<std::uint32_t, QKeyCombination>> grabs() const { return grabs_; }

private:
    QList<QKeyCombination> refused_;
    QList<std::pair<std::uint32_t, QKeyCombination>> grabs_;
};
