#pragma once

#include "Platform/InstanceLock.h"
#include "Platform/LinkHandOver.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QLocalSocket;
class QSocketNotifier;

// Keeps Pelloquin to one running instance per profile: per data folder, the
// files it protects. The first start binds a socket in the abstract namespace
// whose name comes from the user id and the data folder (InstanceLock) and
// holds it for its whole life; later starts of that profile find the name
// held and hand their message (a pelloquin: link, or nothing) to the same
// socket, then exit. The name needs no file, no folder and no runtime folder,
// so a data folder without rights, a read-only or full disk, or another
// runtime folder never leads two starts apart; two profiles never meet. A
// busy or ending instance is waited for, never replaced, and a listener of
// another user is handed nothing.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` keeps tests apart from a real instance. `folder` is the data
    // folder the instance protects: the program's data folder unless given.
    explicit SingleInstance(QString name = QStringLiteral("pelloquin"), QString folder = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // `busy`: an instance took the message but did not confirm it in time;
    // `unanswered`: an instance holds the lock but took no message within the
    // patience time (it hangs, or is still ending); `refused`: the message is
    // not one link of at most maximumMessageLength bytes, or the running
    // instance refused it; `otherUser`: a process of another user holds the
    // name, and was handed nothing; `failed`: no instance runs and this one
    // could not listen.
    enum class Role { primary, secondary, busy, refused, failed, unanswered, otherUser };

    // How long a start waits, in all, for a running instance to take its
    // message or to end, before it says what is wrong.
    static constexpr std::chrono::milliseconds defaultPatience{8000};

    // Becomes the listening instance, or, when another instance runs, hands it
    // `message` and reports `secondary`. While the instance holding the lock
    // takes no message (busy, or ending), waits up to `patience` for it to
    // answer or to end, and starts once it has ended.
    Role start(const QString& message, std::chrono::milliseconds patience = defaultPatience);

    // Stops taking messages, keeping the lock. The program calls it as soon
    // as it has decided to end, so a start meanwhile waits for it to end
    // rather than hand it a link it would never act on.
    void stopListening();
    // Lets go of the lock before the process ends.
    void releaseLock();
    // Hands the lock held over to the caller, who lets go of it once
    // everything the program writes is written; null when none is held.
    std::unique_ptr<InstanceLock> passLock();

    // Why the data folder cannot be written, when it cannot (a read-only
    // disk, no permission); empty when it can.
    QString dataFolderProblem() const { return dataFolderProblem_; }
    // The process holding the lock, when another one does and the kernel
    // tells which (0 otherwise), and its user (-1 when not known).
    qint64 lockHolder() const;
    qint64 lockHolderUser() const { return holderUser_; }

    // The abstract socket name this instance holds, or would.
    QString socketName() const;

    // Longest message, in UTF-8 bytes with its newline, sent or accepted; a
    // longer one is refused whole, never cut.
    static constexpr qint64 maximumMessageLength = LinkHandOver::maximumMessageLength;
    // Whether `message` can travel as one message: one line, short enough.
    static bool isSendable(const QString& message);

Q_SIGNALS:
    // A message from a later start (an empty text when it carried no link).
    void messageReceived(const QString& message);

private:
    void checkDataFolder();
    void listen();
    void acceptConnections();
    void readMessage(QLocalSocket* socket);

    QString name_;
    QString folder_;
    QString dataFolderProblem_;
    std::unique_ptr<InstanceLock> lock_;
    QSocketNotifier* notifier_ = nullptr;
    qint64 holder_ = 0;
    qint64 holderUser_ = -1;
};
