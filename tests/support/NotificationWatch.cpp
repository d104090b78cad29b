#include "support/NotificationWatch.h"

#include "support/TestEnvironment.h"


#include <chrono>

NotificationWatch::NotificationWatch()
{
    monitor_.setProgram(QStringLiteral("dbus-monitor"));
    monitor_.setArguments({QStringLiteral("--session"),
                           QStringLiteral("type=method_call,interface=org.freedesktop.Notifications,member=Notify")});
    monitor_.setProcessChannelMode(QProcess::MergedChannels);
    monitor_.start();
    if (!monitor_.waitForStarted())
        return;
    // It says so on the bus once it has become a monitor.
    watching_ = TestEnvironment::waitFor([this] {
        seen_ += QString::fromUtf8(monitor_.readAll());
        return seen_.contains(QStringLiteral("member=NameLost")) || seen_.contains(QStringLiteral("member=NameAcquired"));
    }, std::chrono::seconds(10));
}

NotificationWatch::~NotificationWatch()
{
    monitor_.kill();
    monitor_.waitForFinished();
}

// A call reads, one value a line: the program's name, a number, the icon,
// the title, the body (which may run over several lines), then the actions.
QList<NotificationWatch::Notification> NotificationWatch::notifications()
{
    seen_ += QString::fromUtf8(monitor_.readAll());
    QList<Notification> found;
    const QStringList calls = seen_.split(QStringLiteral("member=Notify\n"));
    for (qsizetype i = 1; i < calls.size(); ++i) {
        // The actions follow the body; a call read only in part (the body's
        // last line without what follows it) is read again at the next look.
        const qsizetype end = calls[i].indexOf(QStringLiteral("\n   array ["));
        if (end < 0)
            continue;
        const QString call = calls[i].left(end);
        const qsizetype icon = call.indexOf(QStringLiteral("\n   string \""), call.indexOf(QStringLiteral("\n   uint32")));
        const qsizetype title = call.indexOf(QStringLiteral("\n   string \""), icon + 1);
        const qsizetype body = call.indexOf(QStringLiteral("\n   string \""), title + 1);
        if (icon < 0 || title < 0 || body < 0)
            continue;
        const auto unquote = [](QString value) {
            value = value.mid(value.indexOf(u'"') + 1);
            return value.endsWith(u'"') ? value.chopped(1) : value;
        };
        found.append({unquote(call.mid(title + 1, body - title - 1)), unquote(call.mid(body + 1))});
    }
    return found;
}

QList<NotificationWatch::Notification> NotificationWatch::titled(const QString& title)
{
    QList<Notification> found;
    for (const Notification& notification : notifications())
        if (notification.title == title)
            found.append(notification);
    return found;
}
