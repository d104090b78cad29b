#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// Starts a fresh instance of the program that takes over once this one has
// gone, for a restart. The new process waits until this process has exited
// before it starts (see waitForExitOf), so two instances never run on one
// cache folder, and a new start never hands itself to the instance that is
// quitting.
class InstanceLauncher {
public:
    virtual ~InstanceLauncher();

    // Starts the new instance, detached, to take over once process `pid` has
    // exited; its process id, or nothing when it could not be started.
    virtual std::optional<qint64> launchAfterExit(qint64 pid) = 0;

    // The running executable's launcher, or the one a test installed.
    static InstanceLauncher& shared();
    static InstanceLauncher* setShared(InstanceLauncher* launcher);  // returns the previous one

    // The option a relaunched start gets: "--after-exit-of=<pid>".
    static QString waitOption(qint64 pid);
    // The pid named by that option among `arguments`, if any.
    static qint64 pidToWaitFor(const QStringList& arguments);
    // Blocks until no process `pid` exists or `timeout` ran out; true when it is gone.
    static bool waitForExitOf(qint64 pid, std::chrono::milliseconds timeout);
};

// Starts `executable` with the wait option.
class ProcessInstanceLauncher : public InstanceLauncher {
public:
    explicit ProcessInstanceLauncher(QString executable);
    std::optional<qint64> launchAfterExit(qint64 pid) override;

private:
    QString executable_;
};
