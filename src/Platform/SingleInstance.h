#pragma once

#include "Platform/LinkHandOver.h"

#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QLocalServer;
class QLocalSocket;

// Keeps Pelloquin to one running instance per profile: per data folder, the
// files it protects. The first start takes a lock file (with its process id)
// beside that data for its whole life, listens on a user-only local socket in
// its own runtime folder, and names that socket in an instance record beside
// the lock; a later start hands its message (a pelloquin: link, or nothing)
// to the socket the record names and exits. Two starts given different
// runtime folders thus still find each other, and two profiles never meet.
// A later start replaces a socket or record only when no live process holds
// the lock: a busy instance is waited for, never replaced.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` keeps tests apart from a real instance. `folder` holds the lock
    // and the record: the program's data folder unless given. `socketFolder`
    // holds the socket: `folder` when that is given, else the program's own
    // folder in the runtime folder.
    explicit SingleInstance(QString name = QStringLiteral("pelloquin"), QString folder = QString(),
                            QString socketFolder = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // `busy`: an instance runs but took no message within the patience time;
    // `refused`: the message is not one link of at most maximumMessageLength
    // bytes, or the running instance refused it; `failed`: no instance runs
    // and this one could not listen.
    enum class Role { primary, secondary, busy, refused, failed };

    // Becomes the listening instance, or, when another instance runs, hands it
    // `message` and reports `secondary`, waiting up to `patience` while it is busy.
    Role start(const QString& message, std::chrono::milliseconds patience = std::chrono::seconds(30));

    // Hands `message` to an instance that already listens, without the lock
    // and without ever listening (through LinkHandOver, which the program's
    // executable uses before it loads Qt). `noListener` means nobody took the connection in time; `failed`
    // that a listener took the message but did not acknowledge it, so it may
    // still act on it; `refused` that the message was not sent or not taken
    // because it is not one link short enough to send whole.
    enum class HandOver { delivered, noListener, failed, refused };
    HandOver handOver(const QString& message, std::chrono::milliseconds acknowledgementTimeout = std::chrono::seconds(30));

    // The socket this instance listens on, or would: named after the data
    // folder, so profiles sharing a runtime folder keep apart.
    QString socketPath() const;
    QString lockPath() const;
    QString recordPath() const;

    // Longest message, in UTF-8 bytes with its newline, sent or accepted; a
    // longer one is refused whole, never cut.
    static constexpr qint64 maximumMessageLength = LinkHandOver::maximumMessageLength;
    // Whether `message` can travel as one message: one line, short enough.
    static bool isSendable(const QString& message);
    // What to tell whoever started us (a browser, a script, a key binding)
    // when `link` did not reach the running instance, so they can try again.
    static QString undeliveredText(const QString& link, Role role);

Q_SIGNALS:
    // A message from a later start (an empty text when it carried no link).
    void messageReceived(const QString& message);

private:
    bool listen();
    void writeRecord();
    void acceptConnection();
    void readMessage(QLocalSocket* socket);

    QString name_;
    QString folder_;
    QString socketFolder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};
