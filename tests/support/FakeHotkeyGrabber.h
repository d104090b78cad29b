#pragma once

#include "Platform/HotkeyGrabber.h"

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
