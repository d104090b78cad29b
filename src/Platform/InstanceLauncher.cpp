/*
 * Starts a replacement process and lets it wait for its predecessor. launchAfterExit() passes the
 * old pid in the option built by waitOption(); pidToWaitFor() reads it back from the arguments,
 * and waitForExitOf() polls until that process is gone or time runs out. shared() prefers an
 * installed launcher over its own.
 */
#include "Platform/InstanceLauncher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>

namespace {

InstanceLauncher* installed = nullptr;
const QString optionPrefix = QStringLiteral("--after-exit-of=");

// A process that has exited but not yet been reaped by its parent still
// answers kill(); its state in /proc tells.
bool isGone(qint64 pid)
{
    // Only ESRCH proves the pid is unused; failing with EPERM means a process exists that may not
    // be signalled.
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The name in parentheses may itself contain ')', so the last one counts: in "42 (a) b) Z 1"
    // the state Z stands two places after it.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.size() > close + 2 && (line.at(close + 2) == 'Z' || line.at(close + 2) == 'X');
}

}  // namespace

InstanceLauncher::~InstanceLauncher()
{
    // shared() must not return a destroyed launcher.
    if (installed == this)
        installed = nullptr;
}

InstanceLauncher& InstanceLauncher::shared()
{
    if (installed)
        return *installed;
    static ProcessInstanceLauncher launcher(QCoreApplication::applicationFilePath());
    return launcher;
}

InstanceLauncher* InstanceLauncher::setShared(InstanceLauncher* launcher)
{
    InstanceLauncher* previous = installed;
    installed = launcher;
    return previous;
}

QString InstanceLauncher::waitOption(qint64 pid)
{
    return optionPrefix + QString::number(pid);
}

qint64 InstanceLauncher::pidToWaitFor(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (!argument.startsWith(optionPrefix))
            continue;
        bool ok = false;
        const qint64 pid = argument.mid(optionPrefix.size()).toLongLong(&ok);
        // A malformed or non-positive pid gives 0, which waitForExitOf() treats as nothing to wait
        // for.
        return ok && pid > 0 ? pid : 0;
    }
    return 0;
}

bool InstanceLauncher::waitForExitOf(qint64 pid, std::chrono::milliseconds timeout)
{
    if (pid <= 0)
        return true;
    const QDeadlineTimer deadline(timeout);
    while (!isGone(pid)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

ProcessInstanceLauncher::ProcessInstanceLauncher(QString executable)
    : executable_(std::move(executable))
{
}

std::optional<qint64> ProcessInstanceLauncher::launchAfterExit(qint64 pid)
{
    qint64 started = 0;
    if (executable_.isEmpty() || !QProcess::startDetached(executable_, {waitOption(pid)}, QString(), &started))
        return std::nullopt;
    return started;
}
