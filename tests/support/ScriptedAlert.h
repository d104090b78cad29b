#pragma once

#include "Platform/Alert.h"

#include <QList>

#include <deque>
#include <functional>

// The test double of Alert: records every alert it is asked to show and
// answers from a script instead of waiting for a user. While it lives it is
// the shared presenter (Alert::shared()); it puts the previous one back when
// it is destroyed.
class ScriptedAlert : public Alert {
public:
    ScriptedAlert();
    ~ScriptedAlert() override;

    ScriptedAlert(const ScriptedAlert&) = delete;
    ScriptedAlert& operator=(const ScriptedAlert&) = delete;

    // Queues the answer (a button index, or Alert::dismissed) for the next alert.
    void answer(int button) { answers_.push_back(button); }
    // Answer used once the queue is empty (the first button unless changed).
    void setDefaultAnswer(int button) { defaultAnswer_ = button; }
    // Runs while the alert is "on screen", before it answers: lets a test act
    // during the modal wait (change a permission, close a window, …).
    void setOnShow(std::function<void(const Request&)> onShow) { onShow_ = std::move(onShow); }

    const QList<Request>& shown() const { return shown_; }
    int count() const { return int(shown_.size()); }
    const Request& last() const { return shown_.last(); }

    int run(const Request& request) override;

private:
    Alert* previous_ = nullptr;
    std::deque<int> answers_;
    int defaultAnswer_ = 0;
    std::function<void(const Request&)> onShow_;
    QList<Request> shown_;
};
