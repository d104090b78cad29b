#pragma once

#include "Platform/ClickThrough.h"

#include <QHash>

// Sets Qt's flag and remembers every call, for tests.
class FakeClickThrough : public ClickThrough {
public:
    void setClickThrough(QWindow* window, bool enabled) override;
    bool isClickThrough(const QWindow* window) const { return states_.value(window, false); }
    int callCount() const { return calls_; }

private:
    QHash<const QWindow*, bool> states_;
    int calls_ = 0;
};
