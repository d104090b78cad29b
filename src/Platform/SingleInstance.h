#pragma once

#include "Platform/InstanceLock.h"
#include "Platform/LinkHandOver.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QLocalServer;
class QLocalSocket;

// Keeps Pelloquin to one running instance per profile: per data folder, the
// files it protects. The first start takes an advisory lock (InstanceLock)
// on a file beside that data for its whole life, listens on a user-only local
// socket in its own runtime folder, and names that socket in an instance
// record beside the lock; a later start hands its message (a pelloquin:
// link, or nothing) to the socket the record names and exits. Two starts
// given different runtime folders thus still find each other, and two
// profiles never meet. A later start replaces a socket or record only when
// no live process holds the lock: a busy or ending instance is waited for,
// never replaced. Where the data folder cannot hold the lock (a read-only or
// full disk, no permission), the runtime folder holds it, and the start goes
// on: lockProblem() says why.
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

    // `busy`: an instance took the message but did not confirm it in time;
    // `unanswered`: an instance holds the lock but took no message within the
    // patience time (it hangs, or is still ending); `refused`: the message is
    // not one link of at most maximumMessageLength bytes, or the running
    // instance refused it; `failed`: no instance runs and this one could not
    // listen.
    enum class Role { primary, secondary, busy, refused, failed, unanswered };

    // Becomes the listening instance, or, when another instance runs, hands it
    // `message` and reports `secondary`. While the instance holding the lock
    // takes no message (busy, or ending), waits up to `patience` for it to
    // answer or to end, and starts once it has ended.
    Role start(const QString& message, std::chrono::milliseconds patience = std::chrono::seconds(10));

    // Stops taking messages: the socket and the record go. The program calls
    // it as soon as it has decided to end, so a start meanwhile waits for it
    // to end rather than hand it a link it would never act on.
    void stopListening();
    // Lets go of the lock before the process ends.
    void releaseLock();
    // Hands the lock held over to the caller, who lets go of it once
    // everything the program writes is written; null when none is held.
    std::unique_ptr<InstanceLock> passLock() { return std::move(lock_); }

    // Why the data folder could not hold the lock, when it could not (its
    // writes will fail too); empty when it holds it.
    QString lockProblem() const { return lockProblem_; }
    // The process holding the lock, when another one does and the kernel
    // tells which (0 otherwise).
    qint64 lockHolder() const;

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
    // What to tell the user when an instance holds the lock but never
    // answered (`unanswered`): what is wrong and what to do.
    QString unansweredText() const;

Q_SIGNALS:
    // A message from a later start (an empty text when it carried no link).
    void messageReceived(const QString& message);

private:
    InstanceLock::Outcome takeFirstLock();
    bool listen();
    void writeRecord();
    void acceptConnection();
    void readMessage(QLocalSocket* socket);

    QString name_;
    QString folder_;
    QString socketFolder_;
    // Where the lock and the record are: `folder_`, or the runtime folder
    // when the data folder cannot hold the lock.
    QString lockFolder_;
    QString lockProblem_;
    std::unique_ptr<InstanceLock> lock_;
    QLocalServer* server_ = nullptr;
};
