#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

// A stand-in for the desktop's notification daemon (org.freedesktop.
// Notifications) that takes each notification and answers it
// `answerAfterMs` later, or never (a negative delay), as a daemon started on
// demand on a busy machine, or a paused one, does. It answers at once that
// it is there (GetServerInformation), and records what it was asked to show
// and which notifications it was asked to withdraw.
class SlowNotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit SlowNotificationService(int answerAfterMs);
    ~SlowNotificationService() override;

    // Serves on the bus at `address` under a connection of its own; false
    // when the bus refused the name.
    bool serveOn(const QString& address, const QString& connectionName);

    int answerAfterMs;
    QStringList summaries;          // in the order asked
    QHash<QString, uint> idOf;      // each summary's notification id
    QList<uint> closed;             // ids asked to be withdrawn
    int answered = 0;               // notifications answered so far

public slots:
    uint Notify(const QString& application, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString& vendor, QString& version, QString& specificationVersion);
    QStringList GetCapabilities();

private:
    QString connectionName_;
};
