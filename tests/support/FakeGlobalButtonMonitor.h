#pragma once

#include "Platform/GlobalButtonMonitor.h"

// Presses played by a test.
class FakeGlobalButtonMonitor : public GlobalButtonMonitor {
    Q_OBJECT

public:
    using GlobalButtonMonitor::GlobalButtonMonitor;

    // Reports a press only while somebody watches, as the desktop's would.
    void press(Qt::MouseButton button, QPoint globalPos, bool onOwnWindow = false)
    {
        if (isWatching())
            emit buttonPressed(button, globalPos, onOwnWindow);
    }
};
