#pragma once

#include "Platform/DesktopNotifications.h"

#include <QList>
#include <QTimer>

// A notification service for tests: remembers what it was asked to show and
// answers, a turn of the event loop later as a real service does, with
// `taken` (false: as where no service runs).
class RecordingNotifications : public DesktopNotifications {
public:
    struct Posted {
        QString title;
        QString body;
    };

    void post(const QString& title, const QString& body, const QString&, std::function<void(bool)> shown,
              std::function<bool()>) override
    {
        posted << Posted{title, body};
        const bool answer = taken;
        QTimer::singleShot(0, this, [this, shown, answer] {
            ++answered;
            if (shown)
                shown(answer);
        });
    }

    bool taken = true;
    QList<Posted> posted;
    int answered = 0;  // posts the service has answered so far
};
