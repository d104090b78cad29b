/*
 * Writes a bus configuration into a temporary folder, starts dbus-daemon on it as a child process
 * and reads the address it prints. The constructor does this in a fixed order and stops at the
 * first step that fails, leaving the reason in problem_ and address_ empty, which is what
 * running() goes by. The destructor ends the process.
 */
#include "support/BareSessionBus.h"

#include "support/TestEnvironment.h"

#include <QFile>

#include <chrono>

BareSessionBus::BareSessionBus()
{
    const QString config = folder_.filePath(QStringLiteral("session.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        problem_ = QStringLiteral("could not write the bus's configuration %1: %2").arg(config, file.errorString());
        return;
    }
    // A session bus as dbus-daemon's own session.conf describes it, but
    // without <servicedir> or <standard_session_servicedirs/>.
    file.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)").arg(folder_.path()).toUtf8());
    // Closing flushes the buffered text, so the daemon finds the whole configuration when it
    // starts.
    file.close();
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    // With --nofork the daemon stays the direct child that daemon_ watches, so its state and exit
    // code are the bus's own. Descriptor 1 is the standard output read below.
    daemon_.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    daemon_.start();
    if (!daemon_.waitForStarted()) {
        problem_ = QStringLiteral("dbus-daemon could not be started (%1); scripts/install-deps installs it")
                       .arg(daemon_.errorString());
        return;
    }
    QByteArray printed;
    // The address may arrive in pieces, so the output is gathered until a newline shows the line
    // is complete. A daemon that has ended stops the wait early.
    TestEnvironment::waitFor([&] {
        printed += daemon_.readAllStandardOutput();
        return printed.contains('\n') || daemon_.state() == QProcess::NotRunning;
    }, std::chrono::seconds(10));
    if (printed.contains('\n')) {
        address_ = QString::fromUtf8(printed.left(printed.indexOf('\n'))).trimmed();
        return;
    }
    problem_ = daemon_.state() == QProcess::NotRunning
        ? QStringLiteral("dbus-daemon ended without a bus (exit code %1): %2")
              .arg(daemon_.exitCode())
              .arg(QString::fromLocal8Bit(daemon_.readAllStandardError()).trimmed())
        : QStringLiteral("dbus-daemon printed no bus address within ten seconds");
}

BareSessionBus::~BareSessionBus()
{
    // A request to end comes first; a daemon that has not ended after five seconds is killed.
    daemon_.terminate();
    if (!daemon_.waitForFinished(5000)) {
        daemon_.kill();
        daemon_.waitForFinished();
    }
}
