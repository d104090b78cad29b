#pragma once

#include <QObject>
#include <QString>

#include <functional>

// User notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus). "Authorised" means a
// service answers: there is no permission to ask for on this desktop.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static DesktopNotifications& shared();

    // Calls `completion` on the GUI thread with whether a service answered.
    virtual void requestAuthorization(std::function<void(bool granted)> completion);
    // Shows a notification; false when no service took it.
    virtual bool post(const QString& title, const QString& body, const QString& soundName = QString());
};
