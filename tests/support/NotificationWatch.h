#pragma once

#include <QList>
#include <QProcess>
#include <QString>

// What programs ask the desktop's notification service to show, seen on the
// session bus as the service receives it (dbus-monitor): a journey checks
// what the user was told without depending on how the desktop draws it.
class NotificationWatch {
public:
    struct Notification {
        QString title;
        QString body;
    };

    NotificationWatch();  // listens before it returns, when the bus allows
    ~NotificationWatch();
    NotificationWatch(const NotificationWatch&) = delete;
    NotificationWatch& operator=(const NotificationWatch&) = delete;

    bool isWatching() const { return watching_; }
    // Every notification asked for since the watch began, oldest first.
    QList<Notification> notifications();
    // Those whose title is `title`.
    QList<Notification> titled(const QString& title);

private:
    QProcess monitor_;
    QString seen_;
    bool watching_ = false;
};
