#include "App/UserNotices.h"

#include "Core/Logger.h"
#include "Platform/DesktopNotifications.h"

#include <QPointer>

#include <memory>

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
    // A service that answers only after our window has told the same news
    // has its notification withdrawn; where our window could not tell it,
    // the late notification is all the user gets, and it stays.
    auto toldInOurWindow = std::make_shared<bool>(false);
    service_.post(
        title, body, QString(),
        [self, notice, title, body, toldInOurWindow](bool shown) {
            if (self)
                *toldInOurWindow = self->answered(notice, shown, title, body);
        },
        [toldInOurWindow] { return *toldInOurWindow; });
}

bool UserNotices::answered(const QString& notice, bool shown, const QString& title, const QString& body)
{
    onTheWay_.remove(notice);
    const QString words = title + QStringLiteral(": ") + body;
    if (shown) {
        Logger::shared().warning(QStringLiteral("Told the user through the desktop's notifications: ") + words);
        return false;
    }
    if (fallback_ && fallback_(title, body)) {
        Logger::shared().warning(QStringLiteral("No notification service answered; told the user in a notice window: ") + words);
        return true;
    }
    Logger::shared().error(QStringLiteral("No notification service answered and no window of ours can show it; not told: ") + words);
    return false;
}

void UserNotices::settle(Topic topic)
{
    told_.remove(int(topic));
}
