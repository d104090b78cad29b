#include "App/UserNotices.h"

#include "Core/Logger.h"
#include "Platform/DesktopNotifications.h"

#include <QPointer>

UserNotices::UserNotices(DesktopNotifications& service, Fallback fallback, std::function<bool()> silent, QObject* parent)
    : QObject(parent)
    , service_(service)
    , fallback_(std::move(fallback))
    , silent_(std::move(silent))
{
}

void UserNotices::tellOnce(Topic topic, const QString& title, const QString& body)
{
    if (told_.contains(int(topic)))
        return;
    tell(topic, title, body);
}

void UserNotices::tell(Topic topic, const QString& title, const QString& body)
{
    const QString words = title + QStringLiteral(": ") + body;
    if (silent_ && silent_()) {
        Logger::shared().warning(QStringLiteral("Not told, the program is ending: ") + words);
        return;
    }
    told_.insert(int(topic));
    const QString notice = QString::number(int(topic)) + u'\n' + words;
    if (onTheWay_.contains(notice))
        return;
    onTheWay_.insert(notice);
    // Who told the user is known only once the service has answered: a call
    // nobody takes (no notification daemon runs) must not pass for told.
    QPointer<UserNotices> self(this);
    service_.post(title, body, QString(), [self, notice, title, body](bool shown) {
        if (self)
            self->answered(notice, shown, title, body);
    });
}

void UserNotices::answered(const QString& notice, bool shown, const QString& title, const QString& body)
{
    onTheWay_.remove(notice);
    const QString words = title + QStringLiteral(": ") + body;
    if (shown) {
        Logger::shared().warning(QStringLiteral("Told the user through the desktop's notifications: ") + words);
        return;
    }
    if (fallback_ && fallback_(title, body))
        Logger::shared().warning(QStringLiteral("No notification service answered; told the user in a notice window: ") + words);
    else
        Logger::shared().error(QStringLiteral("No notification service answered and no window of ours can show it; not told: ") + words);
}

void UserNotices::settle(Topic topic)
{
    told_.remove(int(topic));
}
