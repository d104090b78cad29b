#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private session bus of a bare window-manager session: nobody owns
// org.freedesktop.Notifications on it, and nothing can be started to own it
// (the bus has no service folders, so no notification daemon is activated on
// demand). Stopped with the object.
class BareSessionBus {
public:
    BareSessionBus();  // running before it returns, when dbus-daemon starts
    ~BareSessionBus();
    BareSessionBus(const BareSessionBus&) = delete;
    BareSessionBus& operator=(const BareSessionBus&) = delete;

    bool running() const { return !address_.isEmpty(); }
    // What kept it from running, for a failing test to say.
    QString problem() const { return problem_; }
    // For DBUS_SESSION_BUS_ADDRESS.
    QString address() const { return address_; }

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    QString problem_;
};
