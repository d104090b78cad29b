#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QDBusMessage;

// User notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus). "Authorised" means a
// service answers: there is no permission to ask for on this desktop.
//
// A bare window-manager session may have no service at all, and a call sent
// without waiting for its answer says nothing about whether anyone showed
// it: every post waits for the service's answer, without blocking the GUI
// thread, and says whether a service took the notification.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static DesktopNotifications& shared();

    // How long a service may take to answer before it counts as absent.
    static constexpr int answerTimeoutMs = 4000;
    // How long a notification call is kept after that, so that a service
    // answering late can have its notification withdrawn instead of shown twice.
    static constexpr int lateAnswerMs = 120000;

    // Calls `completion` on the GUI thread with whether a service answered.
    virtual void requestAuthorization(std::function<void(bool granted)> completion);
    // Asks the service to show a notification. `shown`, if given, is called
    // later on the GUI thread: true once a service has taken it, false when
    // none runs, it gave an error or it did not answer in time. A service
    // that takes it after the limit shows it all the same; `toldOtherwise`,
    // asked then, says whether the caller has told the user the same news
    // another way meanwhile, and only then is the late one withdrawn
    // (CloseNotification), so that the user is told once and never not at all.
    virtual void post(const QString& title, const QString& body, const QString& soundName = QString(),
                      std::function<void(bool shown)> shown = {}, std::function<bool()> toldOtherwise = {});

private:
    void answeredLate(const QDBusMessage& reply, const QString& title, bool toldOtherwise);
};
